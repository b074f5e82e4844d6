#pragma once

#include "dsbase/TransInPlacePins.h"
#include "dsbase/TransformFilter.h"

// A filter that works on the sample it receives and passes that same sample on. It works on a copy only when
// its pins could not share an allocator, which includes a filter that writes behind a read-only source.
class CTransInPlaceFilter : public CTransformFilter {
public:
    CTransInPlaceFilter(IUnknown* outer, const CLSID& clsid, bool modifiesData);

    // Results as for the two-sample Transform.
    virtual HRESULT Transform(IMediaSample* sample) = 0;

    HRESULT CheckTransform(const CMediaType*, const CMediaType*) override { return S_OK; }
    HRESULT GetMediaType(int, CMediaType*) override { return E_UNEXPECTED; }
    // Asked only when samples are copied. Requests buffers like those of the input.
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
    HRESULT Receive(IMediaSample* sample) override;

    bool modifiesData() const noexcept { return modifiesData_; }

    // Whether a neighbour downstream may have frames in another layout of the same picture: lines further
    // apart, top-down, or inside a larger picture. A filter that reads a frame as one run of bytes says no.
    virtual bool acceptsOtherLayouts() const { return true; }

protected:
    // Takes effect when the allocators are next agreed.
    void setModifiesData(bool modifies) noexcept { modifiesData_ = modifies; }

private:
    HRESULT Transform(IMediaSample*, IMediaSample*) final { return E_UNEXPECTED; }
    HRESULT Copy(IMediaSample& source, tComPtr<IMediaSample>& copy);

    std::atomic<bool> modifiesData_;
};
