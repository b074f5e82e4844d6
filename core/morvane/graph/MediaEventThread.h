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
class sMediaEventThread {
public:
    // The wait takes 64 handles, two of which are the stop and the change event.
    static constexpr size_t kMaxGraphs = MAXIMUM_WAIT_OBJECTS - 2;

    // Raises when the graph's event handle can't be copied. This and the sink calls raise when the list's
    // lock can't be taken; removing a graph waits until it can.
    void addGraph(IMediaEventEx* source);
    void removeGraph(IMediaEventEx* source);
    void addSink(IMediaEventEx* source, vnbase::IMediaEventCB* sink);
    void removeSink(IMediaEventEx* source, vnbase::IMediaEventCB* sink);

    // Runs until stop is called, also while the list is empty: a graph may be about to be added. A wait that
    // fails does not end it: it is tried again after a pause, and logged once for each run of failures.
    uint32_t run();
    void stop() {
        stopping_ = true;
        stopEvent_.set();
    }

private:
    // Each registration is an object of its own, so that a sink that was added twice is told apart.
    using tRegistration = std::shared_ptr<const tComPtr<vnbase::IMediaEventCB>>;

    struct sGraphEventEntry {
        tComPtr<IMediaEventEx> source;  // null once the graph is removed
        tHandle eventHandle;            // a duplicate, which stays valid in a wait that outlasts the graph
        std::vector<tRegistration> sinks;
    };
    using tEntries = std::vector<std::shared_ptr<sGraphEventEntry>>;

    tEntries::iterator find(IMediaEventEx* source);
    void serveOnce();
    void dispatch(sGraphEventEntry& entry);

    win32_utils::CEvent changeEvent_{true, false};
    win32_utils::CEvent stopEvent_{true, false};
    win32_utils::CMutex listLock_;
    tEntries entries_;
    std::atomic<bool> stopping_ = false;
    bool waitsFailing_ = false;  // the thread's own
};

// For the calls that can report a failure: holds `mutex`, or raises an error that starts with `failure` when
// its waits keep failing, before anything that it guards is touched.
std::unique_lock<win32_utils::CMutex> holdOrRaise(win32_utils::CMutex& mutex, std::wstring_view failure);

}  // namespace morvane_dll
