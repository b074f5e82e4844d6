#include "filters/FixFormat.h"

#include "filters/FilterSupport.h"
#include "vnbase/api/ObjectIds.h"

CUnknown* CFixFormat::CreateInstance(IUnknown* outer, HRESULT* result) {
    return newFilter<CFixFormat>(outer, result);
}

CFixFormat::CFixFormat(IUnknown* outer) : CTransInPlaceFilter(outer, vnbase::CLSID_FixFormat, false) {}

// An alias counts as another subtype here; size and rate may change.
HRESULT CFixFormat::CheckInputType(const CMediaType* type) {
    const bool drifts = input().IsConnected() && type->subtype != input().CurrentMediaType()->subtype;
    return type->majortype == MEDIATYPE_Video && !drifts ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CFixFormat::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
    return requestBuffers(*this, *allocator, *request, true);
}
