#pragma once

#include "vnbase/api/Guid.h"

namespace vnbase {

struct IDShowFilter;

// A sink for a graph's events, implemented by the caller. It needs no IID.
struct IMediaEventCB : IUnknown {
    // Called on the library's event thread; the parameters are freed afterwards. It may add and remove sinks
    // and release graphs. Other threads that do so wait for it, so it must not wait for them.
    virtual void onMediaEvent(IMediaEventEx* source, long code, LONG_PTR param1, LONG_PTR param2) = 0;
};

// A DirectShow filter graph, made through the factory query. At most 62 exist at one time: making one more
// raises. The first graph, and the first after the last one went, starts the library's event thread: when the
// system won't start it, the making throws a char* to the text "Thread could not be started", and when it has
// no event or mutex to give for the thread or for the lock over its start, the int -1. The graph is then not
// made, and the next one tries again.
struct IDShowFilterGraph : IUnknown {
    // Connects directly or else through filters that the graph inserts; raises when neither works. Filters
    // are not told: callers use IDShowPin::connect and disconnect.
    virtual void connect(IPin* output, IPin* input, const AM_MEDIA_TYPE* type) = 0;
    // Disconnects the pin and its peer, if it has one; raises when that fails.
    virtual void disconnect(IPin* pin) = 0;

    // For bare DirectShow filters. Adding raises only for a filter that demands a certified application.
    virtual HRESULT addFilter(IBaseFilter* filter, const wchar_t* name) = 0;
    virtual HRESULT removeFilter(IBaseFilter* filter) = 0;

    // Adds the filter and holds it until it is detached. Raises what its addToGraph raises.
    virtual HRESULT attachFilter(IDShowFilter* filter) = 0;
    // E_INVALIDARG unless this very pointer was attached.
    virtual HRESULT detachFilter(IDShowFilter* filter) = 0;

    // Both count from 0 and answer S_FALSE past the end. The list of DirectShow filters is read anew only
    // after addFilter or removeFilter.
    virtual HRESULT getAttachedFilter(uint32_t index, IDShowFilter** filter) = 0;
    virtual HRESULT getGraphFilter(uint32_t index, IBaseFilter** filter) = 0;

    // Each raises on failure; a graph that fails to start is stopped again.
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void pause() = 0;

    // Null for a graph without a clock. Both raise when the graph manager does not answer.
    virtual IReferenceClock* getReferenceClock() = 0;
    virtual void getStartTime(REFERENCE_TIME* start) = 0;

    // The graph holds the sink. Once it is removed it is not called again. Any thread may call these two.
    // Both raise, and leave the sinks as they were, when the system keeps failing the wait for the event
    // list.
    virtual void addEventSink(IMediaEventCB* sink) = 0;
    virtual void removeEventSink(IMediaEventCB* sink) = 0;

    // Writes the filters and connections to the log as XML, at level 64 or with the flag 0x20000.
    virtual void dumpToLog() = 0;
    // Offers the filter to the graph manager as a first choice for its own insertions.
    virtual bool addFilterToCache(IDShowFilter* filter) = 0;
    // That interface of the graph manager, to be cast to its type; null when it has none.
    virtual IUnknown* queryGraphInterface(REFIID iid) = 0;
};

}  // namespace vnbase

VN_DECLARE_IID(vnbase::IDShowFilterGraph, "{5B25A5D5-E09E-4BA9-BE10-C3FC5B61829F}")
