#pragma once

#include "dsbase/TransformFilter.h"
#include "vnbase/api/IMediaSampleTransform.h"

// A transform filter that leaves every decision to a client. The client needs no lock: it can't be changed
// while the input is connected.
class CMediaSampleTransform final : public CImplements<CTransformFilter, IMediaSampleTransform> {
public:
    static CUnknown* CreateInstance(IUnknown* outer, HRESULT* result);
    explicit CMediaSampleTransform(IUnknown* outer);

    HRESULT SetCallback(IMediaTransformCB* callback) override;
    HRESULT GetCallback(IMediaTransformCB** callback) override;

    HRESULT Transform(IMediaSample* in, IMediaSample* out) override;
    HRESULT CheckInputType(const CMediaType* in) override;
    HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
    HRESULT GetMediaType(int position, CMediaType* out) override;
    HRESULT StartStreaming() override;
    HRESULT StopStreaming() override;

private:
    tComPtr<IMediaTransformCB> callback_;
};
