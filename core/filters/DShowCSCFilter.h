#pragma once

#include "dsbase/TransformFilter.h"
#include "filters/BasicVideoTransformImpl.h"
#include "filters/ProfileFilter.h"

// Converts between the RGB formats and to grey, and turns the picture over when the heights of its two
// connections differ in sign.
class CDShowCSCFilter final : public CTransformFilter {
public:
    static CUnknown* CreateInstance(IUnknown* outer, HRESULT* result);
    explicit CDShowCSCFilter(IUnknown* outer);

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
    HRESULT Run(REFERENCE_TIME start) override;

    HRESULT Transform(IMediaSample* in, IMediaSample* out) override;
    HRESULT CheckInputType(const CMediaType* in) override;
    HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
    HRESULT GetMediaType(int position, CMediaType* out) override;

private:
    HRESULT convertPixels(IMediaSample& in, IMediaSample& out);

    CProfileFilter profiler_;
    filterutils::CBasicVideoTransformImpl transform_;
};
