/*
 * Moves the filter between stopped, paused and running under the state lock, and answers the
 * graph's questions about its pins, name, clock and graph. Leaving the stopped state activates the
 * connected pins, then calls onStart, and publishes the new state last. Stopping goes the other
 * way round: the state changes first, then the pins are deactivated and onStop is called. Running
 * differs from paused in the stored state alone.
 */
#include "dsbase/BaseFilter.h"

#include "dsbase/BasePin.h"
#include "dsbase/PinEnumerators.h"
#include "win32/Guarded.h"
#include "win32/Strings.h"

HRESULT CBaseFilter::NonDelegatingQueryInterface(REFIID iid, void** out) {
    // Both are bases of IBaseFilter, so the IBaseFilter pointer serves for them too.
    if (iid == IID_IMediaFilter || iid == IID_IPersist) {
        return GetInterface<IBaseFilter>(this, out);
    }
    return CImplements::NonDelegatingQueryInterface(iid, out);
}

HRESULT CBaseFilter::GetClassID(CLSID* clsid) {
    return storeResult(clsid, clsid_);
}

HRESULT CBaseFilter::Stop() {
    const std::scoped_lock lock(stateLock_);
    // Publishing the state first makes the input pins refuse new samples before the allocators are
    // decommitted. A second Stop finds the state unchanged and doesn't call onStop again.
    if (state_.exchange(State_Stopped) == State_Stopped) {
        return S_OK;
    }
    deactivatePins();
    return guarded([&] { return onStop(); });
}

HRESULT CBaseFilter::Pause() {
    const std::scoped_lock lock(stateLock_);
    HRESULT hr = S_OK;
    if (IsStopped()) {
        hr = activatePins();
        if (SUCCEEDED(hr)) {
            hr = guarded([&] { return onStart(); });
        }
        // When the third of three pins fails, two are already active, so every pin is deactivated.
        // The state was not changed yet and still reads stopped.
        if (FAILED(hr)) {
            deactivatePins();
            return hr;
        }
    }
    // A running filter comes straight here: its pins stay active and onStart isn't called again.
    state_ = State_Paused;
    return hr;
}

HRESULT CBaseFilter::Run(REFERENCE_TIME) {
    const std::scoped_lock lock(stateLock_);
    if (IsStopped()) {
        // Pause takes the state lock a second time on this thread, so the lock has to be
        // re-entrant.
        if (const HRESULT hr = Pause(); FAILED(hr)) {
            return hr;
        }
    }
    state_ = State_Running;
    return S_OK;
}

HRESULT CBaseFilter::activatePins() {
    for (int i = 0; i < GetPinCount(); ++i) {
        if (CBasePin* pin = GetPin(i); pin->IsConnected()) {
            if (const HRESULT hr = pin->Active(); FAILED(hr)) {
                return hr;
            }
        }
    }
    return S_OK;
}

void CBaseFilter::deactivatePins() {
    for (int i = 0; i < GetPinCount(); ++i) {
        GetPin(i)->Inactive();
    }
}

HRESULT CBaseFilter::GetState(DWORD, FILTER_STATE* state) {
    return storeResult(state, state_.load());
}

HRESULT CBaseFilter::SetSyncSource(IReferenceClock* clock) {
    const std::scoped_lock lock(dataLock_);
    clock_ = clock;
    return S_OK;
}

HRESULT CBaseFilter::GetSyncSource(IReferenceClock** clock) {
    if (!clock) {
        return E_POINTER;
    }
    const std::scoped_lock lock(dataLock_);
    *clock = clock_.share();
    return S_OK;
}

HRESULT CBaseFilter::EnumPins(IEnumPins** pins) {
    return createPinEnumerator(*this, pins);
}

HRESULT CBaseFilter::FindPin(LPCWSTR id, IPin** pin) {
    if (!id || !pin) {
        return E_POINTER;
    }
    for (int i = 0; i < GetPinCount(); ++i) {
        // The ID is the pin's name, the same text that QueryId hands out.
        if (GetPin(i)->Name() == id) {
            *pin = tComPtr<IPin>(GetPin(i)).detach();
            return S_OK;
        }
    }
    *pin = nullptr;
    return VFW_E_NOT_FOUND;
}

HRESULT CBaseFilter::QueryFilterInfo(FILTER_INFO* info) {
    if (!info) {
        return E_POINTER;
    }
    const std::scoped_lock lock(dataLock_);
    win32_utils::copyTerminated(name_, info->achName);
    // The graph is held uncounted, so a reference is added here for the caller, who must release
    // it.
    info->pGraph = tComPtr(GetFilterGraph()).detach();
    return S_OK;
}

HRESULT CBaseFilter::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) {
    return guarded([&] {
        const std::scoped_lock lock(dataLock_);
        name_ = win32_utils::viewOf(name);
        graph_ = graph;
        // The queried reference is dropped at the end of this statement and the bare pointer
        // stays. A counted one would form a cycle with the graph, which holds its filters.
        eventSink_ = queryInterface<IMediaEventSink>(graph).get();
        return S_OK;
    });
}

HRESULT CBaseFilter::QueryVendorInfo(LPWSTR*) {
    return E_NOTIMPL;
}

HRESULT CBaseFilter::NotifyEvent(long code, LONG_PTR param1, LONG_PTR param2) {
    // Read once, because JoinFilterGraph may set the member to null between the test and the call.
    IMediaEventSink* sink = eventSink_;
    return sink ? sink->Notify(code, param1, param2) : E_NOTIMPL;
}

HRESULT CBaseFilter::ReconnectPin(IPin* pin, const AM_MEDIA_TYPE& type) {
    const auto graph = queryInterface<IFilterGraph2>(GetFilterGraph());
    return graph ? graph->ReconnectEx(pin, &type) : VFW_E_NOT_IN_GRAPH;
}
