#include <sstream>

#include "tests/support/ImportFaults.h"
#include "tests/vnbase/property/PropertyTest.h"

using namespace Morvane;
using namespace vnbase;
using win32_utils::concat;

namespace {

// The library is started in each try, in a process of its own, which also owns the log. The sweep's
// thousands of tries are dealt out over several tests, which can run side by side.
class SettingsWithoutMemory : public CIsolatedTest,
                              public testing::WithParamInterface<child_tries::sTries> {};

// Thrown where a call of the scenario answered that it ran out of memory.
struct sOutOfMemory {
    std::string call;
};

std::wstring hex(HRESULT hr) {
    std::wostringstream text;
    text << std::hex << static_cast<unsigned long>(hr);
    return text.str();
}

// Makes a camera's settings, saves them, loads them back and looks each element up by path, and writes down
// all that the calls answer and hand out.
class CScenario {
public:
    CScenario(rig::tFilter device, std::function<std::string()> takeLog)
        : device_(std::move(device)), takeLog_(std::move(takeLog)) {}

    // At the first call that reports lack of memory, that call has handed nothing out and sOutOfMemory is
    // thrown. The collection, once made, is kept for the next run.
    std::wstring run() {
        make();
        std::wostringstream out;
        tBstr text;
        out << L"Save " << answer("Save", items_->Save(text.put()), text.get()) << L"\n"
            << bstrView(text.get());
        takeLog_();
        const HRESULT loaded = items_->Load(text.get());
        if (loaded == E_OUTOFMEMORY) {
            EXPECT_FALSE(contains(takeLog_(), "successfully loaded"));
        }
        out << L"Load " << answer("Load", loaded) << L"\n";
        long count = 0;
        items_->get_Count(&count);
        for (long index = 1; index <= count; ++index) {
            tComPtr<IVCDPropertyItem> item;
            items_->get_Item(index, item.put());
            out << describe(*item) << L"\n";
        }
        out << L"Update " << answer("Update", items_->Update());
        return out.str();
    }

    long count() const {
        long count = 0;
        items_->get_Count(&count);
        return count;
    }

private:
    void make() {
        if (items_) {
            return;
        }
        try {
            items_ = itemsOf(device_);
        } catch (const std::bad_alloc&) {
            throw sOutOfMemory{"getVCDPropertyItems"};
        }
        ASSERT_TRUE(items_);
    }

    std::wstring describe(IVCDPropertyItem& item) {
        tBstr name;
        tBstr id;
        answer("item Name", item.get_Name(name.put()), name.get());
        answer("ItemID", item.get_ItemID(id.put()), id.get());
        tComPtr<IVCDPropertyElements> elements;
        std::wostringstream out;
        out << name.get() << L" Elements "
            << answer("Elements", item.get_Elements(elements.put()), elements.get()) << L" Update "
            << answer("item Update", item.Update());
        long count = 0;
        if (elements) {
            elements->get_Count(&count);
        }
        for (long index = 1; index <= count; ++index) {
            tComPtr<IVCDPropertyElement> element;
            elements->get_Item(index, element.put());
            tBstr elementName;
            answer("element Name", element->get_Name(elementName.put()), elementName.get());
            const std::wstring path = concat(id.get(), L":", elementName.get());
            tComPtr<IVCDPropertyElement> byPath;
            tComPtr<IVCDPropertyInterface> first;
            out << L", " << elementName.get() << L" "
                << answer("FindElement", items_->FindElement(makeBstr(path).get(), byPath.put()),
                          byPath.get())
                << (byPath == element ? L"" : L" (another element)") << L" "
                << answer("FindInterface", items_->FindInterface(makeBstr(path + L":").get(), first.put()),
                          first.get());
            GUID kind{};
            if (first) {
                first->get_InterfaceGUID(&kind);
            }
            out << L" " << kind;
        }
        return out.str();
    }

    std::wstring answer(std::string_view call, HRESULT hr, const void* handedOut = nullptr) {
        if (hr == E_OUTOFMEMORY) {
            EXPECT_EQ(handedOut, nullptr) << call << " handed something out although it failed";
            throw sOutOfMemory{std::string(call)};
        }
        return hex(hr);
    }

    const rig::tFilter device_;
    const std::function<std::string()> takeLog_;
    tItems items_;
};

// Each try fails one allocation of the library: the Nth of the scenario's calls to the C runtime's, the task
// allocator's or the automation strings' allocators.
TEST_P(SettingsWithoutMemory, EitherACallReportsItOrEverythingComesOutWhole) {
    const auto log = [this] { return takeLog(); };
    const auto tryOne = [&](size_t call) {
        sFullCamera rig;
        CScenario withMemory(rig::openCamera(rig.name), log);
        const std::wstring whole = withMemory.run();
        EXPECT_EQ(withMemory.count(), 20);

        CScenario scenario(rig::openCamera(rig.name), log);
        CImportFaults faults(CImportFaults::kAllocations);
        std::string reported;
        faults.fail(call);
        try {
            const std::wstring answered = scenario.run();
            faults.fail(CImportFaults::kNever);
            EXPECT_EQ(answered, whole)
                << "every call answered, although " << faults.firstStruck() << " failed";
        } catch (const sOutOfMemory& stop) {
            reported = stop.call;
        }
        faults.fail(CImportFaults::kNever);
        // Whatever the failed call left behind works as if it had never been asked.
        EXPECT_EQ(scenario.run(), whole)
            << "after " << reported << " reported that " << faults.firstStruck() << " failed";
        return faults.struck();
    };
    child_tries::sweep(
        [&](size_t call) {
            hvn_morvane::InitMorvane();
            const size_t struck = tryOne(call);
            hvn_morvane::ShutDownMorvane();
            EXPECT_EQ(hvn_morvane::getMorvaneDLLRep_(), nullptr);
            return struck;
        },
        GetParam());
}

INSTANTIATE_TEST_SUITE_P(, SettingsWithoutMemory, testing::ValuesIn(child_tries::parts(16)),
                         child_tries::partName);

using ValueTextWithoutMemory = CLibraryTest;

TEST_F(ValueTextWithoutMemory, IsNoTextAndSaysSo) {
    sFullCamera rig;
    const tItems items = rig.open();
    for (const auto& setting : {find<IVCDPropertySerializer>(items, kItemGain),
                                find<IVCDPropertySerializer>(items, kItemGain, L"Auto"),
                                find<IVCDPropertySerializer>(items, kItemTrigger, L"Enable")}) {
        wchar_t untouched[] = L"x";
        wchar_t* text = untouched;
        {
            CImportFaults faults({"CoTaskMemAlloc"});
            faults.fail(0);
            EXPECT_EQ(setting->valueToString(&text), E_OUTOFMEMORY);
            EXPECT_EQ(faults.struck(), 1U);
        }
        EXPECT_EQ(text, nullptr);
        EXPECT_EQ(setting->valueToString(&text), S_OK);
        EXPECT_TRUE(tTaskMem<wchar_t>(text));
    }
}

}  // namespace
