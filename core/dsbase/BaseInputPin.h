#pragma once

#include "dsbase/BasePin.h"

// An input pin that samples are pushed into.
class CBaseInputPin : public CImplements<CBasePin, IMemInputPin> {
public:
    CBaseInputPin(CBaseFilter& filter, std::wstring_view name) : CImplements(filter, PINDIR_INPUT, name) {}

    // Whether upstream has forbidden writing into its samples.
    bool IsReadOnly() const noexcept { return readOnly_; }

    // S_OK when samples are welcome, S_FALSE during a flush, else why they are not.
    HRESULT CheckStreaming() const noexcept;

    // Ends the stream after an error: tells the graph, and refuses samples until the next flush or start.
    virtual void abortStream(HRESULT reason);

    // Hands a quality message to the registered sink or else to the upstream pin.
    HRESULT PassNotify(const Quality& quality);

    HRESULT Active() override;

    HRESULT Connect(IPin* receiver, const AM_MEDIA_TYPE* type) override;
    HRESULT ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) override;
    HRESULT EndOfStream() override;
    HRESULT BeginFlush() override;
    HRESULT EndFlush() override;
    HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

    HRESULT GetAllocator(IMemAllocator** allocator) override;
    HRESULT NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override;
    HRESULT GetAllocatorRequirements(ALLOCATOR_PROPERTIES* properties) override;
    HRESULT Receive(IMediaSample* sample) override;
    HRESULT ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) override;
    HRESULT ReceiveCanBlock() override;

    // Held while a sample is being processed. Taken after the filter's state lock, never before it.
    CCriticalSection& streamLock() noexcept { return streamLock_; }

protected:
    // Handles a sample that passed the checks, on the streaming thread and under the stream lock.
    virtual HRESULT processSample(IMediaSample* sample) = 0;

    void BreakConnect() override;

private:
    HRESULT followTypeChange(IMediaSample& sample);

    CCriticalSection streamLock_;
    std::atomic<bool> readOnly_ = false;
    std::atomic<bool> flushing_ = false;
    std::atomic<bool> aborted_ = false;
};
