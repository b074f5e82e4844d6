#pragma once

#include "dsbase/BaseInputPin.h"
#include "dsbase/BaseOutputPin.h"

class CTransformFilter;

// Leaves the decisions to its filter and passes the stream's signals on to the output.
class CTransformInputPin : public CBaseInputPin {
public:
    CTransformInputPin(CTransformFilter& filter, std::wstring_view name);

    HRESULT CheckMediaType(const CMediaType* type) override;
    void SetMediaType(const CMediaType& type) override;
    void abortStream(HRESULT reason) override;

    HRESULT EndOfStream() override;
    HRESULT BeginFlush() override;
    HRESULT EndFlush() override;
    HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

protected:
    HRESULT CompleteConnect(IPin* peer) override;
    HRESULT processSample(IMediaSample* sample) override;

    CTransformFilter& owner_;
};

// Leaves the decisions to its filter and passes seeking and quality messages upstream.
class CTransformOutputPin : public CBaseOutputPin {
public:
    CTransformOutputPin(CTransformFilter& filter, std::wstring_view name);

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

    HRESULT CheckMediaType(const CMediaType* type) override;
    HRESULT GetMediaType(int position, CMediaType* type) override;
    void SetMediaType(const CMediaType& type) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;

    HRESULT Notify(IBaseFilter* sender, Quality quality) override;

protected:
    HRESULT CompleteConnect(IPin* receiver) override;

    CTransformFilter& owner_;

private:
    tComPtr<IUnknown> seekingPassThrough();

    CCriticalSection seekingLock_;
    tComPtr<IUnknown> seeking_;  // the system's pass-through object, aggregated on first use
};
