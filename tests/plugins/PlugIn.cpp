// The test plug-in modules, one kind to a file, each doing what plug-ins written elsewhere do.

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "PlugInIds.h"
#include "vnbase/api/IVCDProperty.h"
#include "vnbase/api/VCDPropertyIds.h"
#include "vnbase/error/Errors.h"
#include "vnbase/factory/DShowFactoryImpl.h"
#include "vnbase/factory/FactoryQuery.h"
#include "vnbase/filter/DShowFilter.h"
#include "vnbase/log/Log.h"
#include "vnbase/module/DShowModuleRep_leaf.h"
#include "vnbase/module/ModuleObject.h"
#include "vnbase/property/VCDControlSwitchItfBase.h"
#include "vnbase/property/VCDPropertyElementImpl.h"
#include "vnbase/property/VCDPropertyItemImpl.h"

using namespace vnbase;

namespace {

enum class eKind { Good, TooOld, NoEntry, NoNode, Raises, Joins, Settings, Static };
constexpr eKind kKind = eKind::PLUGIN_KIND;

void note(const wchar_t* name, const wchar_t* value) {
    SetEnvironmentVariableW(name, value);
}

// Keeps a worker until it is destroyed, as a factory with a device thread does. The join would never end
// under the loader lock, which the thread needs in order to end.
class CWorker {
public:
    CWorker() : thread_([this] { wait(); }) {}
    ~CWorker() {
        {
            const std::scoped_lock lock(mutex_);
            stopping_ = true;
        }
        woken_.notify_one();
        thread_.join();
        note(L"MORVANE_PLUGIN_JOINED", L"yes");
    }

private:
    void wait() {
        std::unique_lock lock(mutex_);
        woken_.wait(lock, [this] { return stopping_; });
    }

    std::mutex mutex_;
    std::condition_variable woken_;
    bool stopping_ = false;
    std::thread thread_;
};

// Outscores the library for the grabber sink, in whose place it makes a wrapper of its own around a filter of
// the library's. For the graph it only ties. The kind that raises does so for its own class alone.
class CFactory final : public CDShowFactoryImpl {
    uint32_t canCreate(const GUID&, const GUID& clsid) override {
        if (clsid == kPlugInRaisesClass) {
            return kKind == eKind::Raises ? 3 : 0;
        }
        return clsid == CLSID_MediaSampleGrabberSink ? 2 : clsid == CLSID_DShowFilterGraph ? 1 : 0;
    }

    IUnknown* create(const GUID& category, const GUID& clsid, void*) override {
        if (clsid == kPlugInRaisesClass) {
            raiseError(L"The plug-in refuses.", 0x90001, "PlugIn", 7, nullptr);
        }
        logText<kLogInformation>("The plug-in makes object ", ++made_, "\n");
        const auto grabber = createInProcessFilter(category, CLSID_MediaSampleGrabber);
        return asUnknown(
            new CDShowFilter(innerInterface<IBaseFilter>(grabber), nullptr, L"From the plug-in"));
    }

    uint32_t made_ = 0;
    std::optional<CWorker> worker_ = kKind == eKind::Joins ? std::make_optional<CWorker>() : std::nullopt;
};

// A vendor's setting whose value is any text; as a switch it is on while the text is not empty.
class CTextSetting final : public CVCDControlSwitchItfBase {
public:
    CTextSetting(Morvane::IVCDPropertyElement* parent, std::wstring text)
        : CVCDControlSwitchItfBase(parent), text_(std::move(text)) {}

    HRESULT valueToString(wchar_t** text) override {
        return text ? storeResult(text, win32_utils::wstringToCoTaskMem(text_)) : E_POINTER;
    }
    HRESULT valueFromString(const wchar_t* text) override {
        return text ? guarded([&] { return storeResult(&text_, text); }) : E_POINTER;
    }

private:
    HRESULT setSwitch(bool) override { return E_NOTIMPL; }
    HRESULT getSwitch(bool& on) override {
        on = !text_.empty();
        return S_OK;
    }

    std::wstring text_;
};

// Its item, its one element and the element's text all start as the name that the test asks for.
class CTextItem final : public CVCDPropertyItemImpl {
public:
    explicit CTextItem(const std::wstring& name) : CVCDPropertyItemImpl(kPlugInItem, name), name_(name) {}

private:
    bool createElements(CVCDPropertyElements* elements) override {
        const auto element = makeObject<CVCDPropertyElementImpl>(this, name_, kElementValue);
        element->addInterface(new CTextSetting(nullptr, name_));
        elements->Add(element.get());
        return true;
    }

    const std::wstring name_;
};

bool createTextItem(const GUID&, IDShowFilter*, Morvane::IVCDPropertyItems* items) {
    note(L"MORVANE_PLUGIN_CREATOR", L"called");
    wchar_t name[256] = {};
    const DWORD length = GetEnvironmentVariableW(L"MORVANE_PLUGIN_ITEM_NAME", name, std::size(name));
    items->Add(
        makeObject<CTextItem>(length > 0 && length < std::size(name) ? name : L"Plug-in setting").get());
    return true;
}

class CNode final : public CDShowModuleRep_leaf {
public:
    CNode() : CDShowModuleRep_leaf(makeObject<CFactory>().get()) {}
    ~CNode() override { note(L"MORVANE_PLUGIN_NODE", L"destroyed"); }

    void getVersion(sModuleVersion* version) override {
        *version = kKind == eKind::TooOld ? sModuleVersion{2, 9} : sModuleVersion{4, 0};
    }

    void setParent(IDShowModuleRep* parent) override {
        CDShowModuleRep_leaf::setParent(parent);
        if (kKind != eKind::Settings) {
            return;
        }
        if (auto* map = static_cast<IVCDCategoryIDMap*>(findInterface(iidOf<IVCDCategoryIDMap>(), nullptr))) {
            map->registerItem(kPlugInItem, L"Plug-in", kPlugInItem, createTextItem, 9);
        }
    }
};

}  // namespace

extern "C" __declspec(dllexport) IDShowModuleRep* getAdapterModuleRep() {
    if (kKind == eKind::NoNode) {
        return nullptr;
    }
    if (kKind == eKind::Static) {
        // Its own reference lasts until the file is freed or the process ends, when it leaves the tree.
        static CNode node;
        setModuleObject(&node);
        node.AddRef();
        return &node;
    }
    auto node = makeObject<CNode>();
    setModuleObject(node.get());
    return node.detach();
}
