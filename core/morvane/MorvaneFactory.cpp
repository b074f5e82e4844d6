#include "morvane/MorvaneFactory.h"

#include <algorithm>
#include <span>

#include "morvane/device/VideoCaptureDevice.h"
#include "morvane/device/VideoControl.h"
#include "morvane/graph/FilterGraph.h"
#include "morvane/sink/AviFileWriter.h"
#include "morvane/sink/AviSinkType.h"
#include "morvane/sink/FileSourceFilter.h"
#include "morvane/sink/FilewriterFilter.h"
#include "morvane/sink/GateCBFilter.h"
#include "morvane/sink/MediaSampleGrabberSink.h"
#include "morvane/sink/VideoRendererSinkType.h"
#include "vnbase/api/ObjectIds.h"
#include "vnbase/factory/DeviceEnumeration.h"
#include "vnbase/filter/DShowFilter.h"
#include "vnbase/log/Log.h"
#include "vnbase/module/ModuleObject.h"

using namespace vnbase;

namespace morvane_dll {
namespace {

constexpr const char* kSource = "MorvaneFactory";

struct sRefusal {
    uint32_t logLine;
    uint32_t raiseLine;
    const wchar_t* text;
};
constexpr const wchar_t* kCrossbarNeeds =
    L"obj_guid == __uuidof( IDShowCrossbar ), ppAddData[0] should support IDShowPin.";
constexpr const wchar_t* kVideoControlNeeds = L"obj_guid == __uuidof( IVideoControl ), ppAddData[0] should "
                                              L"support IDShowFilter,ppAddData[1] should support IDShowPin.";
constexpr sRefusal kCrossbarWithoutData{205, 207, kCrossbarNeeds};
constexpr sRefusal kCrossbarWithoutPin{214, 216, kCrossbarNeeds};
constexpr sRefusal kVideoControlWithoutData{226, 228, kVideoControlNeeds};
constexpr sRefusal kVideoControlWithoutFilter{237, 239, kVideoControlNeeds};
constexpr sRefusal kVideoControlWithoutPin{247, 249, kVideoControlNeeds};
constexpr sErrorSite kGateWithoutData{0, kSource, 259};
constexpr sEnumeratorSites kEnumeratorSites{{0, kSource, 279}, {0, kSource, 292}};

[[noreturn]] void refuse(const sRefusal& refusal) {
    logError({kSource, refusal.logLine}, refusal.text);
    raiseAt({0, kSource, refusal.raiseLine}, refusal.text);
}

template <class I>
tComPtr<I> require(IUnknown* object, const sRefusal& refusal) {
    auto result = queryInterface<I>(object);
    if (!result) {
        refuse(refusal);
    }
    return result;
}

template <class Object>
IUnknown* createPlain(const GUID&, IUnknown*) {
    return Object::CreateInstance();
}

IUnknown* createFileSource(const GUID&, IUnknown*) {
    return asUnknown(new CFileSourceFilter);
}

IUnknown* createFileWriter(const GUID&, IUnknown* outer) {
    return CFilewriterFilter::CreateInstance(outer);
}

IUnknown* createFilterByClass(const GUID& clsid, IUnknown* outer) {
    return clsid != GUID_NULL ? asUnknown(new CDShowFilter(clsid, nullptr, nullptr, outer)) : nullptr;
}

constexpr const GUID* kAny = nullptr;

// The first row that matches decides. A row without a creator scores all the same: its object is made from an
// object info or from additional objects.
const struct sRow {
    const GUID* category;
    const GUID* clsid;
    uint32_t score;
    IUnknown* (*create)(const GUID& clsid, IUnknown* outer);
} kRows[] = {
    {&CATEGORY_FileWriterSinkType, &CLSID_AviSinkType, 1, createPlain<CAviSinkType>},
    {&CATEGORY_FileWriterSinkType, &GUID_NULL, 1, createPlain<CAviSinkType>},
    {&CLSID_VideoInputDeviceCategory, &CLSID_FileSourceFilter, 1, createFileSource},
    {&CLSID_VideoInputDeviceCategory, kAny, 1, nullptr},
    {&CATEGORY_VideoRendererSinkType, kAny, 1, createPlain<CVideoRendererSinkType>},
    {&CATEGORY_SinkHelper, &CLSID_AviFileWriter, 1, createPlain<CAviFileWriter>},
    {&CATEGORY_InProcessObject, &CLSID_FilewriterFilter, 1, createFileWriter},
    {&CATEGORY_InProcessObject, &CLSID_DShowFilterGraph, 1, createPlain<CFilterGraph>},
    {&CATEGORY_InProcessObject, &CLSID_MediaSampleGrabberSink, 1, createPlain<CMediaSampleGrabberSink>},
    {&CATEGORY_InProcessObject, &CLSID_DSGateCBFilter, 1, nullptr},
    {&CATEGORY_InProcessObject, kAny, 0, nullptr},
    {&CATEGORY_DShowFilterByCLSID, kAny, 1, createFilterByClass},
    {kAny, &GUID_NULL, 1, nullptr},
    {&CATEGORY_DeviceHelper, &__uuidof(IDShowCrossbar), 1, nullptr},
    {&CATEGORY_DeviceHelper, &__uuidof(IVideoControl), 1, nullptr},
    {kAny, kAny, 0, nullptr},
};

const sRow& findRow(const GUID& category, const GUID& clsid) {
    return *std::ranges::find_if(kRows, [&](const sRow& row) {
        return (!row.category || *row.category == category) && (!row.clsid || *row.clsid == clsid);
    });
}

}  // namespace

CMorvaneFactory::CMorvaneFactory() : typeLib_(getLibraryPath()) {}

uint32_t CMorvaneFactory::canCreate(const GUID& category, const GUID& clsid) {
    return findRow(category, clsid).score;
}

IUnknown* CMorvaneFactory::create(const GUID& category, const GUID& clsid, void* extra) {
    const sRow& row = findRow(category, clsid);
    return row.create ? row.create(clsid, static_cast<IUnknown*>(extra)) : nullptr;
}

IUnknown* CMorvaneFactory::createFromInfo(IDShowFactoryObjectInfo* info, void* extra) {
    const GUID category = info->getCategory();
    if (category == CLSID_VideoInputDeviceCategory) {
        return CVideoCaptureDevice::CreateInstance(info);
    }
    if (category == CATEGORY_FileWriterSinkType && info->getCLSID() == CLSID_AviSinkType) {
        return create(category, CLSID_AviSinkType, extra);
    }
    return asUnknown(new CDShowFilter(info, nullptr, nullptr, static_cast<IUnknown*>(extra)));
}

IUnknown* CMorvaneFactory::createObjectAddData(IDShowFactoryObjectInfo*, const GUID&, const GUID& clsid,
                                               void*, IUnknown** addData, int32_t count) {
    const auto given = [&](int32_t needed) {
        return addData && count >= needed && std::ranges::count(std::span(addData, needed), nullptr) == 0;
    };
    if (clsid == iidOf<IDShowCrossbar>()) {
        if (!given(1)) {
            refuse(kCrossbarWithoutData);
        }
        return CVideoCaptureDevice::getCrossbar(require<IDShowPin>(addData[0], kCrossbarWithoutPin).get(),
                                                nullptr);
    }
    if (clsid == iidOf<IVideoControl>()) {
        if (!given(2)) {
            refuse(kVideoControlWithoutData);
        }
        const auto filter = require<IDShowFilter>(addData[0], kVideoControlWithoutFilter);
        const auto pin = require<IDShowPin>(addData[1], kVideoControlWithoutPin);
        return CVideoControl::CreateInstance(filter.get(), pin.get());
    }
    if (clsid == CLSID_DSGateCBFilter) {
        if (!given(1)) {
            raiseAt(kGateWithoutData, L"obj_guid == CLSID_DSGateCBFilter, ppAddData[0] should support "
                                      L"IMediaSampleGrabberCB or IMediaTransformCB.");
        }
        return createGateFilter(addData[0]);
    }
    return nullptr;
}

bool CMorvaneFactory::enumObjects(const GUID& category, const GUID&, IDShowFactoryEnumCB* callback) {
    if (!callback) {
        return true;
    }
    if (category == CLSID_VideoInputDeviceCategory || category == CLSID_VideoCompressorCategory) {
        return enumerateDeviceCategory(category, kEnumeratorSites, [&](IMoniker* moniker) {
            return report(callback, category, moniker);
        });
    }
    return category != CATEGORY_FileWriterSinkType || report(callback, category, CLSID_AviSinkType, L"AVI");
}

}  // namespace morvane_dll
