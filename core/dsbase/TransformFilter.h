#pragma once

#include <memory>

#include "dsbase/TransformPins.h"

// A filter that makes one output sample from each input sample. The input is connected first.
//
// The type checks run on the thread that connects, and on the streaming thread when a sample changes its
// type. Exceptions from any of the operations below are turned into HRESULTs before they reach DirectShow.
class CTransformFilter : public CBaseFilter {
public:
    CTransformFilter(IUnknown* outer, const CLSID& clsid);

    // Fills `out`, which already has the times and flags of `in`. S_FALSE drops the sample; a failure ends
    // the stream and is reported to the graph as EC_ERRORABORT.
    virtual HRESULT Transform(IMediaSample* in, IMediaSample* out) = 0;
    virtual HRESULT CheckInputType(const CMediaType* in) = 0;
    virtual HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) = 0;
    virtual HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) = 0;
    virtual HRESULT GetMediaType(int position, CMediaType* out) = 0;

    // Called in pairs, only while both pins are connected, and never while a sample is being processed.
    virtual HRESULT StartStreaming() { return S_OK; }
    virtual HRESULT StopStreaming() { return S_OK; }

    // The type of the pin of that direction was set, by a connection or by a sample.
    virtual void onMediaTypeSet(PIN_DIRECTION) {}

    // The input has been connected anew and keeps this connection. Called while stopped, under the state
    // lock.
    virtual void onInputConnected() {}

    // A new downstream neighbour knows nothing of the changes that its predecessor missed.
    void forgetTypeChange();

    virtual HRESULT Receive(IMediaSample* sample);

    int GetPinCount() override { return 2; }
    CBasePin* GetPin(int index) override;

    CTransformInputPin& input() const noexcept { return *input_; }
    CTransformOutputPin& output() const noexcept { return *output_; }

protected:
    // For the constructor of a derived filter with pins of its own.
    void setPins(std::unique_ptr<CTransformInputPin> input,
                 std::unique_ptr<CTransformOutputPin> output) noexcept;

    // False for a sample of a control stream, which is passed on untouched.
    static bool isMediaSample(IMediaSample& sample);

    // A free output buffer with the times and flags of `source`.
    HRESULT InitializeOutputSample(IMediaSample& source, tComPtr<IMediaSample>& sample);

    // Delivers `sample`, drops it or ends the stream, as the result of its transformation says.
    virtual HRESULT finishSample(HRESULT transformResult, IMediaSample* sample);

    // A type change that came on a sample that is not delivered goes downstream on the next one that is,
    // unless that one brings a change of its own. Both run under the input's stream lock.
    void keepTypeChange(IMediaSample& sample);
    HRESULT deliverSample(IMediaSample& sample);

    HRESULT onStart() override;
    HRESULT onStop() override;

private:
    HRESULT followOutputTypeChange(IMediaSample& sample);
    static void copyTypeSpecificFlags(IMediaSample& source, IMediaSample& target);

    std::unique_ptr<CTransformInputPin> input_;
    std::unique_ptr<CTransformOutputPin> output_;

    // Guarded by the input's stream lock.
    bool streaming_ = false;
    bool sampleDropped_ = false;
    bool dropReported_ = false;
    tMediaTypePtr pendingType_;
};
