#pragma once

#include "tests/support/LibraryTest.h"
#include "tests/support/Observers.h"
#include "vnbase/api/IMediaSampleTransform.h"
#include "vnbase/media/ColourFormats.h"

// A graph from a camera through one of the library's filters into a grabber sink.
class CFilterLine {
public:
    // The filter is made and attached, but not connected.
    explicit CFilterLine(const GUID& clsid);

    // The camera offers only `types`, and is connected with the first.
    void connectInput(std::vector<CMediaType> types);
    void connectOutput(const std::optional<CMediaType>& type = {});
    // Into a filter of the test's own, with that type.
    void connectOutputTo(IBaseFilter& receiver, const CMediaType& type);
    void start(std::vector<CMediaType> inputTypes, const std::optional<CMediaType>& outputType = {});
    // While stopped: both sides are disconnected, then the same camera is connected again with `type`, and
    // the output with a new sink.
    void reconnect(const CMediaType& type);

    // The bytes of the next frame as the sink gets them; empty when it gets none.
    std::vector<BYTE> nextFrame();

    // Whether the next frame is refused with `reason`, reaches no sink, and ends the stream with an error.
    testing::AssertionResult abortsWith(HRESULT reason);

    tComPtr<IPin> input() const { return vnbase::innerInterface<IPin>(rig::inputOf(filter)); }
    tComPtr<IPin> output() const { return vnbase::innerInterface<IPin>(rig::outputOf(filter)); }
    bool accepts(const CMediaType& type) const { return input()->QueryAccept(&type) == S_OK; }

    rig::CCamera camera;
    rig::tFilter device;  // the camera's filter, once the input is connected
    const tComPtr<CFrameCollector> collector = makeObject<CFrameCollector>();
    const tComPtr<CEventCollector> events = makeObject<CEventCollector>();
    const rig::tFilter filter;
    const tComPtr<vnbase::IDShowFilterGraph> graph = rig::createGraph();
};

// `type` after `change` has been applied to it.
template <class Change>
CMediaType altered(CMediaType type, Change change) {
    change(type);
    return type;
}

CMediaType asAudio(const CMediaType& type);
CMediaType withSampleSize(const CMediaType& type, ULONG size);
// Without the last `missing` bytes of its format block.
CMediaType truncated(const CMediaType& type, ULONG missing);

std::vector<CMediaType> offeredTypes(IPin& pin);

size_t pixelSize(const GUID& subtype);

// A transform client that agrees to everything. It leaves the output buffer as it is or, given a length, says
// that it wrote that many bytes.
class CAgreeingTransformClient final : public CImplements<CUnknown, IMediaTransformCB> {
public:
    explicit CAgreeingTransformClient(std::optional<long> written = {}) : written_(written) {}

    HRESULT Transform(IBaseFilter*, IMediaSample*, IMediaSample* out) override {
        return written_ ? out->SetActualDataLength(*written_) : S_OK;
    }
    HRESULT reserved() override { return E_NOTIMPL; }
    HRESULT CheckInputType(const CMediaType*) override { return S_OK; }
    HRESULT GetMediaType(int, const CMediaType*, CMediaType*) override { return VFW_S_NO_MORE_ITEMS; }
    HRESULT CheckTransform(const CMediaType*, const CMediaType*) override { return S_OK; }
    HRESULT StartStreaming(const CMediaType*, const CMediaType*) override { return S_OK; }
    HRESULT StopStreaming() override { return S_OK; }

private:
    const std::optional<long> written_;
};
