#pragma once

#include <atomic>
#include <string>

#include "dsbase/Unknown.h"
#include "win32/CriticalSection.h"

class CBasePin;

// A DirectShow filter with a fixed set of pins.
//
// The state lock serialises state changes and connections. Stop holds it while it waits for the streaming
// thread, so nothing that the streaming thread or a callback on it may call takes that lock: the queries of
// the filter and its pins use atomics or short locks of their own.
class CBaseFilter : public CImplements<CUnknown, IBaseFilter> {
public:
    CBaseFilter(IUnknown* outer, const CLSID& clsid) noexcept : CImplements(outer), clsid_(clsid) {}

    virtual int GetPinCount() = 0;
    // Null past the last pin. No reference is added.
    virtual CBasePin* GetPin(int index) = 0;

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

    HRESULT GetClassID(CLSID* clsid) override;
    HRESULT Stop() override;
    HRESULT Pause() override;
    HRESULT Run(REFERENCE_TIME start) override;
    HRESULT GetState(DWORD timeoutMs, FILTER_STATE* state) override;
    HRESULT SetSyncSource(IReferenceClock* clock) override;
    HRESULT GetSyncSource(IReferenceClock** clock) override;
    HRESULT EnumPins(IEnumPins** pins) override;
    HRESULT FindPin(LPCWSTR id, IPin** pin) override;
    HRESULT QueryFilterInfo(FILTER_INFO* info) override;
    HRESULT JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;
    HRESULT QueryVendorInfo(LPWSTR* vendor) override;

    bool IsStopped() const noexcept { return state_ == State_Stopped; }
    CCriticalSection& stateLock() noexcept { return stateLock_; }

    // Null outside a graph. No reference is added: the graph stops its filters while it is being destroyed,
    // and must not be brought back to life by them.
    IFilterGraph* GetFilterGraph() const noexcept { return graph_; }

    HRESULT NotifyEvent(long code, LONG_PTR param1, LONG_PTR param2);

    // Has the graph break the connection of `pin` and make it anew with `type`.
    HRESULT ReconnectPin(IPin* pin, const AM_MEDIA_TYPE& type);

protected:
    // The step from stopped to paused, after the allocators are committed. A failure leaves the filter
    // stopped.
    virtual HRESULT onStart() { return S_OK; }

    // The step to stopped. The filter already counts as stopped and its allocators are decommitted.
    virtual HRESULT onStop() { return S_OK; }

private:
    HRESULT activatePins();
    void deactivatePins();

    const CLSID clsid_;
    CCriticalSection stateLock_;
    std::atomic<FILTER_STATE> state_ = State_Stopped;
    std::atomic<IFilterGraph*> graph_ = nullptr;
    std::atomic<IMediaEventSink*> eventSink_ = nullptr;  // uncounted, like the graph that it is part of

    CCriticalSection dataLock_;
    std::wstring name_;
    tComPtr<IReferenceClock> clock_;
};
