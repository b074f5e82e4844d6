#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "vnbase/api/IDShowFilterGraph.h"
#include "win32/ComPtr.h"
#include "win32/Event.h"
#include "win32/Mutex.h"

namespace morvane_dll {

// The list of graphs whose events one thread delivers, and that thread's procedure.
//
// The list lock is held while sinks are called, which is what makes other threads wait before they remove a
// sink or a graph. It is re-entrant, so a sink can do the same from inside its call. A graph is known by its
// IMediaEventEx.
//
// While the list is unchanged the thread allocates nothing: it waits on the handles that it gathered when the
// list last changed, and delivers an event by walking the list itself, so one event to n sinks costs n calls.
class sMediaEventThread {
public:
    // The wait takes 64 handles, two of which are the stop and the change event.
    static constexpr size_t kMaxGraphs = MAXIMUM_WAIT_OBJECTS - 2;

    // Raises when the graph's event handle can't be copied, and std::bad_alloc. This and the sink calls raise
    // when the list's lock can't be taken; removing a graph waits until it can. Adding either completes or
    // changes nothing.
    void addGraph(IMediaEventEx* source);
    void removeGraph(IMediaEventEx* source);
    void addSink(IMediaEventEx* source, vnbase::IMediaEventCB* sink);
    void removeSink(IMediaEventEx* source, vnbase::IMediaEventCB* sink);

    // Runs until stop is called, also while the list is empty: a graph may be about to be added. A wait that
    // fails, or a wait set that can't be gathered for lack of memory, does not end it: it is tried again
    // after a pause without the list lock, and logged once for each run of failures.
    uint32_t run();
    void stop() {
        stopping_ = true;
        stopEvent_.set();
    }

private:
    // One registration of a sink; a sink that was added twice has two. One that is removed while its graph's
    // events are delivered is only marked, so that the delivery can go on over the list, which takes it out
    // when it ends.
    struct sRegistration {
        tComPtr<vnbase::IMediaEventCB> sink;
        bool removed = false;
    };

    struct sGraphEventEntry {
        tComPtr<IMediaEventEx> source;  // null once the graph is removed
        tHandle eventHandle;            // a duplicate, which stays valid in a wait that outlasts the graph
        std::vector<sRegistration> sinks;
        bool delivering = false;
    };
    using tEntries = std::vector<std::shared_ptr<sGraphEventEntry>>;

    tEntries::iterator find(IMediaEventEx* source);
    bool gatherWaitSet();
    void serveOnce();
    void dispatch(sGraphEventEntry& entry);
    static void takeOutRemoved(sGraphEventEntry& entry);

    win32_utils::CEvent changeEvent_{true, false};
    win32_utils::CEvent stopEvent_{true, false};
    win32_utils::CMutex listLock_;
    tEntries entries_;
    std::atomic<bool> stopping_ = false;

    // The thread's own: the stop event, the change event and the graphs' handles, and the entries of those.
    std::vector<HANDLE> waitHandles_;
    tEntries waitedFor_;
    bool waitSetStale_ = true;
    bool waitsFailing_ = false;
    bool gatheringFails_ = false;
};

// For the calls that can report a failure: holds `mutex`, or raises an error that starts with `failure` when
// its waits keep failing, before anything that it guards is touched.
std::unique_lock<win32_utils::CMutex> holdOrRaise(win32_utils::CMutex& mutex, std::wstring_view failure);

}  // namespace morvane_dll
