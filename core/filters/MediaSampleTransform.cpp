#include "filters/MediaSampleTransform.h"

#include "filters/FilterSupport.h"
#include "vnbase/api/ObjectIds.h"

CUnknown* CMediaSampleTransform::CreateInstance(IUnknown* outer, HRESULT* result) {
    return newFilter<CMediaSampleTransform>(outer, result);
}

CMediaSampleTransform::CMediaSampleTransform(IUnknown* outer)
    : CImplements(outer, vnbase::CLSID_MediaSampleTransform) {}

HRESULT CMediaSampleTransform::SetCallback(IMediaTransformCB* callback) {
    if (input().IsConnected()) {
        return VFW_E_ALREADY_CONNECTED;
    }
    callback_ = callback;
    return S_OK;
}

HRESULT CMediaSampleTransform::GetCallback(IMediaTransformCB** callback) {
    if (!callback) {
        return E_POINTER;
    }
    *callback = callback_.share();
    return S_OK;
}

HRESULT CMediaSampleTransform::Transform(IMediaSample* in, IMediaSample* out) {
    const HRESULT hr = callback_ ? callback_->Transform(this, in, out) : S_OK;
    if (SUCCEEDED(hr)) {
        copySampleTimes(*in, *out);
        out->SetActualDataLength(out->GetSize());
    }
    return hr;
}

HRESULT CMediaSampleTransform::CheckInputType(const CMediaType* in) {
    return callback_ && in->majortype == MEDIATYPE_Video ? callback_->CheckInputType(in)
                                                         : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CMediaSampleTransform::CheckTransform(const CMediaType* in, const CMediaType* out) {
    const HRESULT hr = CheckInputType(in);
    return FAILED(hr) ? hr : callback_->CheckTransform(in, out);
}

HRESULT CMediaSampleTransform::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
    return requestBuffers(*this, *allocator, *request, false);
}

HRESULT CMediaSampleTransform::GetMediaType(int position, CMediaType* out) {
    if (!input().IsConnected()) {
        return E_UNEXPECTED;
    }
    if (position < 0) {
        return E_INVALIDARG;
    }
    return callback_ ? callback_->GetMediaType(position, input().CurrentMediaType().get(), out) : E_FAIL;
}

HRESULT CMediaSampleTransform::StartStreaming() {
    return callback_ ? callback_->StartStreaming(input().CurrentMediaType().get(),
                                                 output().CurrentMediaType().get())
                     : S_OK;
}

HRESULT CMediaSampleTransform::StopStreaming() {
    return callback_ ? callback_->StopStreaming() : S_OK;
}
