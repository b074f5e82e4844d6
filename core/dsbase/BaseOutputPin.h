#pragma once

#include "dsbase/BasePin.h"

// An output pin that pushes samples into an IMemInputPin.
class CBaseOutputPin : public CBasePin {
public:
    CBaseOutputPin(CBaseFilter& filter, std::wstring_view name) : CBasePin(filter, PINDIR_OUTPUT, name) {}

    // Sets the allocator's properties. `request` holds what the downstream pin asks for.
    virtual HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) = 0;

    // Waits for a free buffer. Fails once the filter stops.
    HRESULT GetDeliveryBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop,
                              DWORD flags);

    // Each answers VFW_E_NOT_CONNECTED without a peer.
    HRESULT Deliver(IMediaSample* sample);
    HRESULT DeliverEndOfStream();
    HRESULT DeliverBeginFlush();
    HRESULT DeliverEndFlush();
    HRESULT DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);

    HRESULT Active() override;

    HRESULT Connect(IPin* receiver, const AM_MEDIA_TYPE* type) override;
    HRESULT ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) override { return E_UNEXPECTED; }
    HRESULT EndOfStream() override { return E_UNEXPECTED; }
    HRESULT BeginFlush() override { return E_UNEXPECTED; }
    HRESULT EndFlush() override { return E_UNEXPECTED; }
    HRESULT NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return E_UNEXPECTED; }

protected:
    // Connects with the first type that both pins accept and that agrees with `partial`: one of the
    // receiver's, or else one of this pin's.
    virtual HRESULT AgreeMediaType(IPin* receiver, const CMediaType& partial);
    HRESULT AttemptConnection(IPin* receiver, const CMediaType& type);

    virtual HRESULT DecideAllocator() { return chooseAllocator(nullptr); }

    // Agrees on the receiver's allocator, unless that is `excluded`, or else on a new one of the system's.
    HRESULT chooseAllocator(const IMemAllocator* excluded);

    // What the receiver asks of an allocator; fields that it leaves open are 0, the alignment at least 1.
    ALLOCATOR_PROPERTIES receiverRequirements() const;

    // Tells the receiver of `allocator`, and keeps it when the receiver agrees.
    HRESULT useAllocator(IMemAllocator* allocator, bool readOnly);

    HRESULT CompleteConnect(IPin* receiver) override;
    void BreakConnect() override;

private:
    HRESULT offerAllocator(IMemAllocator* allocator);

    // Changes only while the filter is stopped, so the streaming thread reads it without a lock.
    tComPtr<IMemInputPin> transport_;
};
