/*
 * Admits the samples that the upstream pin pushes and passes them to processSample. Receive holds
 * the stream lock while it asks CheckStreaming, applies a type carried by the sample and has the
 * sample processed. The flush and abort flags are atomics, so other threads can close the stream
 * without that lock; Active and EndFlush open it again. A connection is started by the output pin,
 * which calls ReceiveConnection and later names the allocator through NotifyAllocator.
 */
#include "dsbase/BaseInputPin.h"

#include "win32/Guarded.h"

HRESULT CBaseInputPin::CheckStreaming() const noexcept {
    if (filter().IsStopped()) {
        return VFW_E_WRONG_STATE;
    }
    // A flush outranks an abort: upstream gets S_FALSE during a flush even if the stream had
    // failed before.
    if (flushing_) {
        return S_FALSE;
    }
    return aborted_ ? VFW_E_RUNTIME_ERROR : S_OK;
}

void CBaseInputPin::abortStream(HRESULT reason) {
    aborted_ = true;
    filter().NotifyEvent(EC_ERRORABORT, reason, 0);
}

HRESULT CBaseInputPin::PassNotify(const Quality& quality) {
    if (IQualityControl* sink = qualitySink()) {
        return sink->Notify(&filter(), quality);
    }
    const auto upstream = queryInterface<IQualityControl>(GetConnected());
    return upstream ? upstream->Notify(&filter(), quality) : VFW_E_NOT_FOUND;
}

HRESULT CBaseInputPin::Active() {
    flushing_ = false;
    aborted_ = false;
    return S_OK;
}

HRESULT CBaseInputPin::Connect(IPin*, const AM_MEDIA_TYPE*) {
    return E_UNEXPECTED;
}

HRESULT CBaseInputPin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) {
    if (!connector || !type) {
        return E_POINTER;
    }
    const std::scoped_lock lock(filter().stateLock());
    if (const HRESULT hr = checkConnectable(connector); FAILED(hr)) {
        return hr;
    }
    // The qualified call bypasses overrides of QueryAccept, so CheckMediaType decides. A refusal
    // comes back as S_FALSE, a success code, hence the comparison with S_OK.
    if (CBasePin::QueryAccept(type) != S_OK) {
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    const HRESULT hr = guarded([&] {
        // Peer and type are set before CompleteConnect so that an override can ask for both.
        // BreakConnect takes the peer back after a failure.
        setPeer(connector);
        SetMediaType(*type);
        return CompleteConnect(connector);
    });
    if (FAILED(hr)) {
        BreakConnect();
    }
    return hr;
}

void CBaseInputPin::BreakConnect() {
    readOnly_ = false;
    CBasePin::BreakConnect();
}

HRESULT CBaseInputPin::EndOfStream() {
    return CheckStreaming();
}

HRESULT CBaseInputPin::BeginFlush() {
    // Doesn't wait for the stream lock, which Receive may be holding. A sample already in
    // processing goes on; the next one gets S_FALSE.
    flushing_ = true;
    return S_OK;
}

HRESULT CBaseInputPin::EndFlush() {
    // Cleared before the flush flag. In the reverse order a sample arriving in between would still
    // get VFW_E_RUNTIME_ERROR.
    aborted_ = false;
    flushing_ = false;
    return S_OK;
}

HRESULT CBaseInputPin::NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) {
    return S_OK;
}

HRESULT CBaseInputPin::GetAllocator(IMemAllocator** allocator) {
    if (!allocator) {
        return E_POINTER;
    }
    auto offered = PeekAllocator();
    // Offers the allocator in use, or else a new one. The new one isn't stored here; it becomes
    // this pin's when NotifyAllocator names it.
    const HRESULT hr = offered ? S_OK : createInstance(CLSID_MemoryAllocator, offered);
    *allocator = offered.detach();
    return hr;
}

HRESULT CBaseInputPin::NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) {
    if (!allocator) {
        return E_POINTER;
    }
    readOnly_ = readOnly != FALSE;
    setAllocator(allocator);
    return S_OK;
}

HRESULT CBaseInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) {
    return E_NOTIMPL;
}

HRESULT CBaseInputPin::Receive(IMediaSample* sample) {
    if (!sample) {
        return E_POINTER;
    }
    const std::scoped_lock lock(streamLock_);
    return guarded([&] {
        HRESULT hr = CheckStreaming();
        // S_FALSE must stop the sample as well, so a test with SUCCEEDED would let samples through
        // during a flush.
        if (hr == S_OK) {
            hr = followTypeChange(*sample);
        }
        return hr == S_OK ? processSample(sample) : hr;
    });
}

HRESULT CBaseInputPin::followTypeChange(IMediaSample& sample) {
    tMediaTypePtr carried;
    // Samples normally carry no type, which means that the current one still holds.
    if (sample.GetMediaType(carried.put()) != S_OK || !carried) {
        return S_OK;
    }
    if (CBasePin::QueryAccept(carried.get()) != S_OK) {
        // The samples that follow needn't carry the type again and would be taken for the old one,
        // so the whole stream is refused.
        abortStream(VFW_E_TYPE_NOT_ACCEPTED);
        return VFW_E_INVALIDMEDIATYPE;
    }
    SetMediaType(*carried.get());
    return S_OK;
}

HRESULT CBaseInputPin::ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) {
    if (!samples || !processed) {
        return E_POINTER;
    }
    // The count covers the samples accepted before the first other result: if the third of five
    // gets S_FALSE, it is 2 and S_FALSE is returned.
    for (*processed = 0; *processed < count; ++*processed) {
        if (const HRESULT hr = Receive(samples[*processed]); hr != S_OK) {
            return hr;
        }
    }
    return S_OK;
}

HRESULT CBaseInputPin::ReceiveCanBlock() {
    return S_OK;
}
