#pragma once

#include "dsbase/TransInPlaceFilter.h"

// Passes video through untouched, and refuses every other subtype while its input is connected.
class CFixFormat final : public CTransInPlaceFilter {
public:
    static CUnknown* CreateInstance(IUnknown* outer, HRESULT* result);
    explicit CFixFormat(IUnknown* outer);

    HRESULT CheckInputType(const CMediaType* type) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
    HRESULT Transform(IMediaSample*) override { return S_OK; }
    // Frames pass as one run of bytes, in the input's layout.
    bool acceptsOtherLayouts() const override { return false; }
};
