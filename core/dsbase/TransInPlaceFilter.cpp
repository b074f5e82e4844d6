/*
 * Runs the one-sample Transform on the received sample itself when both pins use the same
 * allocator, and on a copy in a downstream buffer otherwise. Receive makes that choice and leaves
 * delivery, dropping and errors to finishSample of the base class. Copy also settles which type
 * the output has, since that decides between a flat copy and one line by line.
 */
#include "dsbase/TransInPlaceFilter.h"

#include <algorithm>
#include <cstring>

#include "dsbase/FrameLayout.h"
#include "win32/Guarded.h"

CTransInPlaceFilter::CTransInPlaceFilter(IUnknown* outer, const CLSID& clsid, bool modifiesData)
    : CTransformFilter(outer, clsid), modifiesData_(modifiesData) {
    // These replace the plain pins that the base constructor has made; the casts to
    // CTransInPlaceOutputPin rely on it.
    setPins(std::make_unique<CTransInPlaceInputPin>(*this, L"In"),
            std::make_unique<CTransInPlaceOutputPin>(*this, L"Out"));
}

HRESULT CTransInPlaceFilter::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
    ALLOCATOR_PROPERTIES upstream{};
    if (const auto inputAllocator = input().PeekAllocator()) {
        inputAllocator->GetProperties(&upstream);
    }
    const auto sampleSize = static_cast<LONG>(output().CurrentMediaType()->GetSampleSize());
    // Each value only grows: a request for 1 buffer, with 4 upstream, becomes 4. Without an input
    // allocator the upstream values stay 0 and change nothing.
    request->cBuffers = std::max({request->cBuffers, upstream.cBuffers, 1L});
    request->cbBuffer = std::max({request->cbBuffer, upstream.cbBuffer, sampleSize, 1L});

    ALLOCATOR_PROPERTIES granted{};
    if (const HRESULT hr = allocator->SetProperties(request, &granted); FAILED(hr)) {
        return hr;
    }
    // An allocator may succeed and yet grant less than was asked.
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
        if (const HRESULT hr = Copy(*received, sample); FAILED(hr)) {
            // Stopping and flushing take the buffers away, and are no error.
            const HRESULT streaming = input().CheckStreaming();
            if (streaming != S_OK) {
                return streaming;
            }
            input().abortStream(hr);
            return E_UNEXPECTED;
        }
    }
    return finishSample(guarded([&] { return Transform(sample.get()); }), sample.get());
}

HRESULT CTransInPlaceFilter::Copy(IMediaSample& source, tComPtr<IMediaSample>& copy) {
    BYTE* from = nullptr;
    BYTE* to = nullptr;
    const LONG length = source.GetActualDataLength();
    if (const HRESULT hr = InitializeOutputSample(source, copy); FAILED(hr)) {
        return hr;
    }
    if (FAILED(source.GetPointer(&from)) || FAILED(copy->GetPointer(&to)) || length < 0 ||
        length > source.GetSize()) {
        return E_UNEXPECTED;
    }
    // The type must be settled before the current types are read below. One on the source goes
    // along with the copy and takes precedence over one attached to the buffer.
    if (tMediaTypePtr type; source.GetMediaType(type.put()) == S_OK && type) {
        copy->SetMediaType(type.get());
    } else if (tMediaTypePtr asked; copy->GetMediaType(asked.put()) == S_OK && asked) {
        // Downstream has agreed on another layout, and asks for it with this buffer.
        output().SetMediaType(*asked.get());
    }
    const auto inType = input().CurrentMediaType();
    const auto outType = output().CurrentMediaType();
    if (!isOtherLayout(*outType, *inType)) {
        if (length > copy->GetSize()) {
            return VFW_E_BUFFER_OVERFLOW;
        }
        std::memcpy(to, from, length);
        copy->SetActualDataLength(length);
        return S_OK;
    }
    // isOtherLayout was true, so both types have a layout to dereference.
    const auto sourceLayout = *frameLayoutOf(*inType);
    const auto targetLayout = *frameLayoutOf(*outType);
    if (!copyPicture({from, static_cast<size_t>(length)}, sourceLayout,
                     {to, static_cast<size_t>(copy->GetSize())}, targetLayout)) {
        return VFW_E_BUFFER_OVERFLOW;
    }
    // The padding after the last line in memory is not counted: two top-down lines of 12 bytes
    // with a stride of 16 give 16 + 12 = 28.
    copy->SetActualDataLength(static_cast<LONG>(targetLayout.extent()));
    return S_OK;
}
