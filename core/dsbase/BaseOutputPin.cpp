/*
 * Connects the pin to a receiver, agrees on type and allocator, and then pushes samples and stream
 * events downstream. Connect leads to AttemptConnection, directly or through the proposals that
 * AgreeMediaType walks; once the receiver has accepted, CompleteConnect settles the allocator. The
 * receiver's IMemInputPin, kept in transport_, serves the allocator talks and Deliver, while the
 * other events go to the peer's IPin. Active must commit the allocator before GetDeliveryBuffer
 * can supply buffers.
 */
#include "dsbase/BaseOutputPin.h"

#include <algorithm>

#include "win32/Guarded.h"

namespace {

// These only say that one type did not suit. Any other failure tells the caller more than "no type did".
bool isPlainRefusal(HRESULT hr) {
    return hr == VFW_E_TYPE_NOT_ACCEPTED || hr == E_FAIL || hr == E_INVALIDARG;
}

}  // namespace

HRESULT CBaseOutputPin::Connect(IPin* receiver, const AM_MEDIA_TYPE* type) {
    if (!receiver) {
        return E_POINTER;
    }
    const std::scoped_lock lock(filter().stateLock());
    if (const HRESULT hr = checkConnectable(receiver); FAILED(hr)) {
        return hr;
    }
    return guarded([&] {
        const CMediaType wanted = type ? CMediaType(*type) : CMediaType();
        // A fully specified type gets a single attempt. A partial one serves as a filter on what
        // the two pins propose.
        return wanted.IsPartiallySpecified() ? AgreeMediaType(receiver, wanted)
                                             : AttemptConnection(receiver, wanted);
    });
}

HRESULT CBaseOutputPin::AgreeMediaType(IPin* receiver, const CMediaType& partial) {
    HRESULT result = VFW_E_NO_ACCEPTABLE_TYPES;
    for (IPin* proposer : {receiver, static_cast<IPin*>(this)}) {
        tComPtr<IEnumMediaTypes> types;
        // Once the receiver's proposals have led to a connection, this pin's own are skipped. A
        // proposer without an enumerator is passed over.
        if (SUCCEEDED(result) || FAILED(proposer->EnumMediaTypes(types.put())) || !types) {
            continue;
        }
        forEachMediaType(*types, [&](const CMediaType& type) {
            if (type.MatchesPartial(partial)) {
                // A telling failure is kept but doesn't end the search. If one type is refused
                // with VFW_E_TYPE_NOT_ACCEPTED and the next fails with VFW_E_NO_TRANSPORT, the
                // latter is returned unless a later type connects or fails in another telling way.
                if (const HRESULT hr = AttemptConnection(receiver, type); !isPlainRefusal(hr)) {
                    result = hr;
                }
            }
            return FAILED(result);
        });
    }
    return result;
}

HRESULT CBaseOutputPin::AttemptConnection(IPin* receiver, const CMediaType& type) {
    auto transport = queryInterface<IMemInputPin>(receiver);
    if (!transport) {
        return VFW_E_NO_TRANSPORT;
    }
    // Checked before any member changes, so these early returns have nothing to undo.
    if (FAILED(CheckMediaType(&type))) {
        return VFW_E_TYPE_NOT_ACCEPTED;
    }

    // The receiver may ask this pin for its peer and type while it decides.
    SetMediaType(type);
    setPeer(receiver);
    transport_ = std::move(transport);
    HRESULT hr = receiver->ReceiveConnection(this, &type);
    if (SUCCEEDED(hr)) {
        hr = guarded([&] { return CompleteConnect(receiver); });
        if (SUCCEEDED(hr)) {
            return S_OK;
        }
        // The receiver already counts itself as connected, so it has to be told. After a failed
        // ReceiveConnection there is no such connection to undo.
        receiver->Disconnect();
    }
    // Clears peer, allocator and transport, which leaves the pin free for an attempt with the next
    // type.
    BreakConnect();
    return hr;
}

HRESULT CBaseOutputPin::CompleteConnect(IPin*) {
    return DecideAllocator();
}

void CBaseOutputPin::BreakConnect() {
    transport_.releaseInterface();
    CBasePin::BreakConnect();
}

HRESULT CBaseOutputPin::chooseAllocator(const IMemAllocator* excluded) {
    tComPtr<IMemAllocator> allocator;
    // Any failure with the receiver's allocator, be it missing, excluded, unable to take the size
    // or refused by the receiver, leads on to the system's. Its error code is dropped; the caller
    // sees the outcome of the second offer.
    if (SUCCEEDED(transport_->GetAllocator(allocator.put())) && allocator && allocator != excluded &&
        SUCCEEDED(offerAllocator(allocator.get()))) {
        return S_OK;
    }
    const HRESULT hr = createInstance(CLSID_MemoryAllocator, allocator);
    return FAILED(hr) ? hr : offerAllocator(allocator.get());
}

HRESULT CBaseOutputPin::offerAllocator(IMemAllocator* allocator) {
    // Asked anew for each offer, because DecideBufferSize gets a pointer to this copy and may
    // change it.
    ALLOCATOR_PROPERTIES request = receiverRequirements();
    const HRESULT hr = DecideBufferSize(allocator, &request);
    return FAILED(hr) ? hr : useAllocator(allocator, false);
}

ALLOCATOR_PROPERTIES CBaseOutputPin::receiverRequirements() const {
    ALLOCATOR_PROPERTIES wanted{};
    if (FAILED(transport_->GetAllocatorRequirements(&wanted))) {
        // A failed call may have filled in some fields, so they are all cleared. The alignment
        // then rises from 0 to 1, while a requested 16 would stay 16.
        wanted = {};
    }
    wanted.cbAlign = std::max(wanted.cbAlign, 1L);
    return wanted;
}

HRESULT CBaseOutputPin::useAllocator(IMemAllocator* allocator, bool readOnly) {
    const HRESULT hr = transport_->NotifyAllocator(allocator, readOnly);
    // Stored after the receiver's consent, so that this pin doesn't take buffers from an allocator
    // that the receiver turned down.
    if (SUCCEEDED(hr)) {
        setAllocator(allocator);
    }
    return hr;
}

HRESULT CBaseOutputPin::Active() {
    const auto allocator = PeekAllocator();
    // A connected pin without an allocator fails here, which makes the filter's Pause fail and
    // return to stopped.
    return allocator ? allocator->Commit() : VFW_E_NO_ALLOCATOR;
}

HRESULT CBaseOutputPin::GetDeliveryBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop,
                                          DWORD flags) {
    // The counted copy keeps the allocator alive while GetBuffer waits, and the pin's data lock
    // isn't held meanwhile. Inactive ends the wait by decommitting.
    const auto allocator = PeekAllocator();
    return allocator ? allocator->GetBuffer(sample, start, stop, flags) : VFW_E_NO_ALLOCATOR;
}

HRESULT CBaseOutputPin::Deliver(IMediaSample* sample) {
    return transport_ ? transport_->Receive(sample) : VFW_E_NOT_CONNECTED;
}

HRESULT CBaseOutputPin::DeliverEndOfStream() {
    // The local reference keeps the peer alive for the length of the call.
    const auto peer = GetConnected();
    return peer ? peer->EndOfStream() : VFW_E_NOT_CONNECTED;
}

HRESULT CBaseOutputPin::DeliverBeginFlush() {
    const auto peer = GetConnected();
    return peer ? peer->BeginFlush() : VFW_E_NOT_CONNECTED;
}

HRESULT CBaseOutputPin::DeliverEndFlush() {
    const auto peer = GetConnected();
    return peer ? peer->EndFlush() : VFW_E_NOT_CONNECTED;
}

HRESULT CBaseOutputPin::DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    const auto peer = GetConnected();
    return peer ? peer->NewSegment(start, stop, rate) : VFW_E_NOT_CONNECTED;
}
