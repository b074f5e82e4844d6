/*
 * Shortens the work with the factory to a few calls that return owning pointers. An object is
 * either created from its class id or found in a category listing by friendly name. Its first pins
 * are then taken and connected, one pair at a time or as a whole line in a graph. A typical test
 * makes a graph, opens a camera, makes a sink and passes them to buildLine.
 */
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "dsbase/MediaType.h"
#include "dsbase/Unknown.h"
#include "vnbase/api/Morvane.h"
#include "vnbase/filter/InnerInterface.h"
#include "win32/Strings.h"

// What a front end does through the DLL's exports, in short form for the tests and the benchmarks.
namespace rig {

using tFilter = tComPtr<vnbase::IDShowFilter>;
using tObjectInfo = tComPtr<vnbase::IDShowFactoryObjectInfo>;

// Null when no factory makes it.
template <class I = vnbase::IDShowFilter>
tComPtr<I> create(const GUID& category, const GUID& clsid) {
    // adopt takes over the reference that the factory returns, so that one is released once the
    // wanted interface has been queried.
    return queryInterface<I>(
        adopt(hvn_morvane::getMorvaneFactory().getObjectItf(nullptr, category, clsid, nullptr)));
}

inline tComPtr<vnbase::IDShowFilterGraph> createGraph() {
    return create<vnbase::IDShowFilterGraph>(vnbase::CATEGORY_InProcessObject,
                                             vnbase::CLSID_DShowFilterGraph);
}

// A sample-grabber sink that calls `handler`.
inline tFilter createGrabberSink(IMediaSampleGrabberCB* handler) {
    auto sink = create(vnbase::CATEGORY_InProcessObject, vnbase::CLSID_MediaSampleGrabberSink);
    // Registered before the sink is handed out, so the handler is in place before anything can
    // connect to it.
    queryInterface<vnbase::IRegisterCBHandler>(sink)->registerCBHandler(handler);
    return sink;
}

// An AVI sink that records into that file.
inline tFilter createAviSink(const std::wstring& fileName) {
    auto sink = create(vnbase::CATEGORY_FileWriterSinkType, vnbase::CLSID_AviSinkType);
    queryInterface<vnbase::IFileConfig>(sink)->setFileName(fileName.c_str());
    return sink;
}

// The client is handed over at creation, as an array of one pointer, not registered afterwards as
// with the grabber sink.
inline tFilter createGate(IUnknown* client) {
    return queryInterface<vnbase::IDShowFilter>(adopt(hvn_morvane::getMorvaneFactory().getObjectItfAddData(
        nullptr, vnbase::CATEGORY_InProcessObject, vnbase::CLSID_DSGateCBFilter, nullptr, &client, 1)));
}

inline std::vector<tObjectInfo> listObjects(const GUID& category, const GUID& subCategory = GUID_NULL) {
    // The collector lives on the stack, so it is valid for the enumeration call alone. What
    // outlasts it is the vector of object pointers that is returned.
    struct sCollector final : CDelegating<CUnknown, vnbase::IDShowFactoryEnumCB> {
        bool onObject(vnbase::IDShowFactoryImpl*, vnbase::IDShowFactoryObjectInfo* info) override {
            infos.emplace_back(info);
            return true;
        }
        std::vector<tObjectInfo> infos;
    } collector;
    hvn_morvane::getMorvaneFactory().enumObjects(category, subCategory, &collector);
    return collector.infos;
}

inline std::vector<std::wstring> listNames(const GUID& category, const GUID& subCategory = GUID_NULL) {
    std::vector<std::wstring> names;
    for (const auto& info : listObjects(category, subCategory)) {
        names.push_back(win32_utils::adoptString(info->getFriendlyName()));
    }
    return names;
}

// The listed object of that friendly name.
inline tFilter openListed(const GUID& category, std::wstring_view name) {
    // With duplicate names the first one listed wins. A name that is not listed throws, so a test
    // stops here with the name in the message.
    for (const auto& info : listObjects(category)) {
        if (win32_utils::adoptString(info->getFriendlyName()) == name) {
            return queryInterface<vnbase::IDShowFilter>(adopt(info->create(nullptr)));
        }
    }
    throw std::runtime_error("not listed: " + win32_utils::wstringToUtf8(name));
}

inline tFilter openCamera(std::wstring_view name = L"Rig Camera") {
    return openListed(CLSID_VideoInputDeviceCategory, name);
}

inline tComPtr<vnbase::IDShowPin> inputOf(const tFilter& filter) {
    return adopt(filter->getInputPin_(0));
}

inline tComPtr<vnbase::IDShowPin> outputOf(const tFilter& filter) {
    return adopt(filter->getOutputPin_(0));
}

// Uses the first pin of each side. A filter without an output gives false.
inline bool connect(const tFilter& from, const tFilter& to) {
    const auto output = outputOf(from);
    return output && output->connect(inputOf(to).get());
}

// Attaches the filters and connects each to the next; false at the first connection that is refused.
inline bool buildLine(vnbase::IDShowFilterGraph& graph, const std::vector<tFilter>& filters) {
    // All filters join the graph before the first connection is made, since DirectShow connects
    // pins of filters that are in the graph.
    for (const tFilter& filter : filters) {
        graph.attachFilter(filter.get());
    }
    // Three filters give two connections, 0 to 1 and 1 to 2. An empty list or a single filter
    // connects nothing and counts as success. After a refusal the filters stay attached and the
    // earlier connections stay made.
    for (size_t i = 1; i < filters.size(); ++i) {
        if (!connect(filters[i - 1], filters[i])) {
            return false;
        }
    }
    return true;
}

// A grabber's client that accepts every type and does nothing.
class CIdleGrabberClient : public CImplements<CUnknown, IMediaSampleGrabberCB> {
public:
    HRESULT SampleCB(IBaseFilter*, IMediaSample*) override { return S_OK; }
    // Proposes no type of its own, which leaves the choice to the other pin, and CheckMediaType
    // takes what that offers.
    HRESULT GetMediaType(int, CMediaType*) override { return VFW_S_NO_MORE_ITEMS; }
    HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
    HRESULT StartStreaming(const AM_MEDIA_TYPE*) override { return S_OK; }
    HRESULT StopStreaming() override { return S_OK; }
};

}  // namespace rig
