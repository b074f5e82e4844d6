#include "dsbase/TransInPlaceFilter.h"

#include <algorithm>
#include <cstring>

#include "win32/Guarded.h"

CTransInPlaceFilter::CTransInPlaceFilter(IUnknown* outer, const CLSID& clsid, bool modifiesData)
    : CTransformFilter(outer, clsid), modifiesData_(modifiesData) {
    setPins(std::make_unique<CTransInPlaceInputPin>(*this, L"In"),
            std::make_unique<CTransInPlaceOutputPin>(*this, L"Out"));
}

HRESULT CTransInPlaceFilter::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
    ALLOCATOR_PROPERTIES upstream{};
    if (const auto inputAllocator = input().PeekAllocator()) {
        inputAllocator->GetProperties(&upstream);
    }
    const auto sampleSize = static_cast<LONG>(output().CurrentMediaType()->GetSampleSize());
    request->cBuffers = std::max({request->cBuffers, upstream.cBuffers, 1L});
    request->cbBuffer = std::max({request->cbBuffer, upstream.cbBuffer, sampleSize, 1L});

    ALLOCATOR_PROPERTIES granted{};
    if (const HRESULT hr = allocator->SetProperties(request, &granted); FAILED(hr)) {
        return hr;
    }
    return granted.cBuffers < 1 || granted.cbBuffer < request->cbBuffer ? E_FAIL : S_OK;
}

HRESULT CTransInPlaceFilter::Receive(IMediaSample* received) {
    if (!isMediaSample(*received)) {
        return output().IsConnected() ? output().Deliver(received) : S_OK;
    }
    if (!output().IsConnected()) {
        return VFW_E_NOT_CONNECTED;
    }
    tComPtr<IMediaSample> sample(received);
    if (input().PeekAllocator() != output().PeekAllocator()) {
        sample = Copy(*received);
        if (!sample) {
            // Stopping and flushing take the buffers away, and are no error.
            const HRESULT streaming = input().CheckStreaming();
            return streaming == S_OK ? E_UNEXPECTED : streaming;
        }
    }
    return finishSample(guarded([&] { return Transform(sample.get()); }), sample.get());
}

tComPtr<IMediaSample> CTransInPlaceFilter::Copy(IMediaSample& source) {
    tComPtr<IMediaSample> copy;
    BYTE* from = nullptr;
    BYTE* to = nullptr;
    const LONG length = source.GetActualDataLength();
    if (FAILED(InitializeOutputSample(source, copy)) || FAILED(source.GetPointer(&from)) ||
        FAILED(copy->GetPointer(&to)) || length < 0 || length > source.GetSize() ||
        length > copy->GetSize()) {
        return nullptr;
    }
    std::memcpy(to, from, length);
    copy->SetActualDataLength(length);
    if (tMediaTypePtr type; source.GetMediaType(type.put()) == S_OK && type) {
        copy->SetMediaType(type.get());
    }
    return copy;
}
