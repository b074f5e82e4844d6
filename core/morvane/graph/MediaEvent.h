#pragma once

#include <memory>

#include "vnbase/api/IDShowFilterGraph.h"
#include "win32/ComPtr.h"

namespace morvane_dll {

struct sMediaEventSingleton;

// Has the process's one event thread serve a graph for the life of this object. The first graph starts the
// thread and the last one ends it.
class CMediaEvent {
public:
    // Raises when the thread already serves as many graphs as it can, or the graph's events can't be set up.
    // Starting the thread throws the char* "Thread could not be started", and the int -1 when the system has
    // no event or mutex for it; so does the first graph that needs the lock over starting and stopping it.
    explicit CMediaEvent(tComPtr<IMediaEventEx> source);
    CMediaEvent(const CMediaEvent&) = delete;
    CMediaEvent& operator=(const CMediaEvent&) = delete;
    ~CMediaEvent();

    // Both raise when the event list can't be locked; the sinks are then as they were.
    void addSink(vnbase::IMediaEventCB* sink);
    void removeSink(vnbase::IMediaEventCB* sink);

private:
    const tComPtr<IMediaEventEx> source_;
    const std::shared_ptr<sMediaEventSingleton> server_;
};

// Ends the thread and waits for it. Graphs that are still alive get no more events. Without a graph since the
// library loaded, there is nothing to end.
void stopMediaEventThread() noexcept;

// For process detach, where nothing may be waited for. A running thread keeps the library loaded, so if there
// still is one the process is ending and has killed it already.
void abandonMediaEventThread() noexcept;

}  // namespace morvane_dll
