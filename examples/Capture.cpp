// Lists the cameras and codecs, shows and changes the first camera's settings, and records from it.
// Usage: capture [output folder]

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "vnbase/api/Morvane.h"
#include "win32/Apartment.h"
#include "win32/ComPtr.h"
#include "win32/Owned.h"

using namespace vnbase;
using namespace Morvane;
using hvn_morvane::getMorvaneFactory;
namespace fs = std::filesystem;

namespace {

constexpr int kFrames = 30;

// The callbacks of this program live on the stack, so they count no references.
template <class Interface>
struct sCallback : Interface {
    // The comma clears the output first and then yields the error, so a refused caller is left
    // with null.
    HRESULT QueryInterface(REFIID, void** out) override { return *out = nullptr, E_NOINTERFACE; }
    // The constant counts mean that no Release deletes the object, so it has to outlive whoever
    // was given its pointer.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
};

struct sObjectList final : sCallback<IDShowFactoryEnumCB> {
    bool onObject(IDShowFactoryImpl*, IDShowFactoryObjectInfo* info) override {
        // The temporary owner lives until the end of the statement, so the name is freed after it
        // has been printed.
        std::printf("  %ls\n", tTaskMem<wchar_t>(info->getFriendlyName()).get());
        infos.emplace_back(info);
        return true;
    }

    std::vector<tComPtr<IDShowFactoryObjectInfo>> infos;
};

struct sFrameCounter final : sCallback<IMediaSampleGrabberCB> {
    // Replaces the base's refusal, because whoever receives the counter as an IUnknown can reach
    // the callback only by asking for it.
    HRESULT QueryInterface(REFIID iid, void** out) override {
        *out = iid == IID_IUnknown || iid == __uuidof(IMediaSampleGrabberCB) ? this : nullptr;
        return *out ? S_OK : E_NOINTERFACE;
    }
    // Called on the streaming thread.
    HRESULT SampleCB(IBaseFilter*, IMediaSample*) override {
        // The event is set at sample 31 and not at 30, so the 30 samples before it have already
        // been through the callback. Samples go on arriving until the graph stops, so the final
        // count can be higher.
        if (++count > kFrames) {
            SetEvent(enough.get());
        }
        return S_OK;
    }
    HRESULT GetMediaType(int, CMediaType*) override { return VFW_S_NO_MORE_ITEMS; }
    HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
    HRESULT StartStreaming(const AM_MEDIA_TYPE*) override { return S_OK; }
    HRESULT StopStreaming() override { return S_OK; }

    std::atomic<int> count = 0;
    // Manual reset: once set it stays set, so a wait that begins late still succeeds and setting
    // it again changes nothing.
    tHandle enough{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

void require(bool condition, const char* failure) {
    if (!condition) {
        throw std::runtime_error(failure);
    }
}

template <class Interface>
tComPtr<Interface> create(const GUID& category, const GUID& clsid) {
    return queryInterface<Interface>(
        adopt(getMorvaneFactory().getObjectItf(nullptr, category, clsid, nullptr)));
}

// The entries of an automation collection, which counts from 1.
template <class Entry, class Collection>
std::vector<Entry> entriesOf(const tComPtr<Collection>& collection) {
    long count = 0;
    collection->get_Count(&count);
    // All entries exist before the loop, and each is filled in place through its own put(). This
    // works for strings and for interface pointers alike, and index 0 receives item 1.
    std::vector<Entry> entries(count);
    for (long i = 0; i < count; ++i) {
        require(SUCCEEDED(collection->get_Item(i + 1, entries[i].put())), "A setting could not be read.");
    }
    return entries;
}

// Prints the item, and answers its first range if it has one.
tComPtr<IVCDRangeProperty> printItem(IVCDPropertyItem& item) {
    tBstr name;
    tComPtr<IVCDPropertyElements> elements;
    require(SUCCEEDED(item.get_Name(name.put())) && SUCCEEDED(item.get_Elements(elements.put())),
            "A setting could not be read.");
    std::printf("    %-24ls", name.get());

    tComPtr<IVCDRangeProperty> firstRange;
    for (const auto& element : entriesOf<tComPtr<IVCDPropertyElement>>(elements)) {
        tComPtr<IVCDPropertyInterface> property;
        element->get_Name(name.put());
        // Looks at the first interface of the element alone, so one element prints one value at
        // most.
        element->get_Item(1, property.put());
        long value = 0;
        VARIANT_BOOL on = VARIANT_FALSE;
        // Reading the value is part of the condition. A range that can't be read therefore falls
        // through to the switch test, and an element that passes neither test prints nothing.
        if (const auto range = queryInterface<IVCDRangeProperty>(property);
            range && SUCCEEDED(range->get_Value(&value))) {
            std::printf(" %ls=%ld", name.get(), value);
            // Keeps the range that was found first; later ones are printed but don't replace it.
            firstRange = firstRange ? firstRange : range;
        } else if (const auto toggle = queryInterface<IVCDSwitchProperty>(property);
                   toggle && SUCCEEDED(toggle->get_Switch(&on))) {
            std::printf(" %ls=%s", name.get(), on ? "on" : "off");
        }
    }
    std::printf("\n");
    return firstRange;
}

// Walks the categories and their items, prints them all, and remembers the first item that has a
// readable range. That one is changed before the save, so the saved text is taken after the
// change.
void showChangeAndSave(const tComPtr<IVCDPropertyItems>& items, const fs::path& file) {
    tComPtr<IVCDCategoryMap> map;
    tComPtr<IBSTRCollection> categories;
    require(SUCCEEDED(items->get_CategoryMap(map.put())) && SUCCEEDED(map->get_Categories(categories.put())),
            "The settings could not be listed.");

    std::printf("Settings:\n");
    tComPtr<IVCDPropertyItem> chosen;
    tComPtr<IVCDRangeProperty> chosenRange;
    for (const tBstr& category : entriesOf<tBstr>(categories)) {
        std::printf("  %ls\n", category.get());
        tComPtr<IBSTRCollection> ids;
        map->get_ItemsInCategory(category.get(), ids.put());
        for (const tBstr& id : entriesOf<tBstr>(ids)) {
            tComPtr<IVCDPropertyItem> item;
            // The category map gives identifiers and not items, so each has to be looked up in the
            // full collection.
            items->FindItem(id.get(), item.put());
            if (const auto range = printItem(*item); range && !chosen) {
                chosen = item;
                chosenRange = range;
            }
        }
    }

    // Without a range to change, this step is skipped and the settings are still saved.
    if (long maximum = 0; chosen) {
        require(SUCCEEDED(chosenRange->get_RangeMax(&maximum)) && SUCCEEDED(chosenRange->put_Value(maximum)),
                "The camera refused a setting.");
        std::printf("Set to its maximum:\n");
        // Reads the item again, so what is printed comes from the item and not from the number
        // just sent.
        printItem(*chosen);
    }

    tBstr text;
    require(SUCCEEDED(items->Save(text.put())), "The settings could not be saved.");
    // The library's own names are plain ASCII.
    const std::wstring_view xml(text.get());
    // The flush comes before the state is tested. Without it, text still in the buffer could fail
    // to be written in the destructor, which reports nothing.
    require((std::ofstream(file) << std::string(xml.begin(), xml.end()) << std::flush).good(),
            "The settings file could not be written.");
    std::printf("Saved the settings to %ls\n", file.c_str());
}

// Runs the camera into the sink until the counter has seen enough.
void stream(IDShowFilter* camera, IDShowFilter* sink, const sFrameCounter& counter) {
    const auto graph = create<IDShowFilterGraph>(CATEGORY_InProcessObject, CLSID_DShowFilterGraph);
    graph->attachFilter(camera);
    graph->attachFilter(sink);
    const auto output = adopt(camera->getOutputPin_(0));
    // Pins are counted from 0, so this joins the camera's first output to the sink's first input.
    // Both filters are attached to the graph by then.
    require(output && output->connect(adopt(sink->getInputPin_(0)).get()),
            "The camera could not be connected.");
    graph->start();
    // The outcome is kept and tested after the graph has stopped and let go of both filters.
    // Throwing here instead would skip that, while the counter on the caller's stack could still
    // be called. The wait gives up after 30 seconds.
    const bool arrived = WaitForSingleObject(counter.enough.get(), 30'000) == WAIT_OBJECT_0;
    graph->stop();
    graph->detachFilter(sink);
    graph->detachFilter(camera);
    require(arrived, "The camera delivered too few frames.");
}

void countFrames(IDShowFilter* camera) {
    // Declared before the sink and so destroyed after it, because the sink is given a plain
    // pointer to it.
    sFrameCounter counter;
    const auto sink = create<IDShowFilter>(CATEGORY_InProcessObject, CLSID_MediaSampleGrabberSink);
    queryInterface<IRegisterCBHandler>(sink)->registerCBHandler(&counter);
    stream(camera, sink.get(), counter);
    std::printf("Counted %d frames in a callback\n", counter.count.load());
}

// A gate in front of the sink shows the counter each frame on its way to the file.
void record(IDShowFilter* camera, const fs::path& file) {
    sFrameCounter counter;
    // A variable of its own, since the factory takes the address of the pointer.
    IUnknown* client = &counter;
    const auto gate = queryInterface<IDShowFilter>(adopt(getMorvaneFactory().getObjectItfAddData(
        nullptr, CATEGORY_InProcessObject, CLSID_DSGateCBFilter, nullptr, &client, 1)));
    const auto sink = create<IDShowFilter>(CATEGORY_FileWriterSinkType, CLSID_AviSinkType);
    // The gate has to be in place before stream(), which knows the sink alone and connects the
    // camera to it.
    queryInterface<IBaseSinkFilterType>(sink)->setFrontFilter(gate.get());
    queryInterface<IFileConfig>(sink)->setFileName(file.c_str());
    stream(camera, sink.get(), counter);
    std::printf("Recorded %d frames or more to %ls\n", kFrames, file.c_str());
}

void run(const fs::path& folder) {
    sObjectList cameras;
    sObjectList codecs;
    std::printf("Cameras:\n");
    getMorvaneFactory().enumObjects(CLSID_VideoInputDeviceCategory, GUID_NULL, &cameras);
    std::printf("Codecs:\n");
    // The three kinds of codec are gathered in one list, which serves for printing.
    for (const GUID& category : {CATEGORY_VfWCodec, CATEGORY_DShowCodec, CATEGORY_DMOCodec}) {
        getMorvaneFactory().enumObjects(category, GUID_NULL, &codecs);
    }
    // Tested after both lists are printed, so a machine without a camera still shows its codecs.
    require(!cameras.infos.empty(), "There is no camera on this machine.");

    const auto camera = queryInterface<IDShowFilter>(adopt(cameras.infos.front()->create(nullptr)));
    // Needed before the settings are saved, since opening a file for writing doesn't create its
    // folder. A folder that exists already is no error.
    fs::create_directories(folder);
    showChangeAndSave(adopt(queryInterface<IVideoCaptureDevice>(camera)->getVCDPropertyItems()),
                      folder / "settings.xml");
    countFrames(camera.get());
    record(camera.get(), folder / "capture.avi");
}

// Prints the outermost error first and then calls itself for the cause, until an error has none.
// The texts are owned here and freed on return, and a null text prints as empty.
void printError(const IDShowError& error) {
    const tTaskMem<wchar_t> message(error.getMessage());
    const tTaskMem<wchar_t> source(error.getSourceFile());
    std::fprintf(stderr, "Error 0x%X at %ls(%u): %ls\n", error.getCode(), source ? source.get() : L"",
                 error.getLine(), message ? message.get() : L"");
    if (const auto cause = adopt(error.getInnerError())) {
        printError(*cause);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // Declared first, so COM stays available until after the library has been shut down.
    const CApartment apartment;
    // Stays 1 unless run() comes to its end.
    int exitCode = 1;
    try {
        hvn_morvane::InitMorvane();
        run(fs::absolute(argc > 1 ? argv[1] : L".").make_preferred());
        exitCode = 0;
    } catch (const IDShowError& error) {
        printError(error);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
    }
    // Placed after the try block, so the objects that run() held and a caught error are gone
    // before the library shuts down.
    hvn_morvane::ShutDownMorvane();
    return exitCode;
}
