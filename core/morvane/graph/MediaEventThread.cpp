#include "morvane/graph/MediaEventThread.h"

#include <algorithm>

#include "vnbase/error/Errors.h"
#include "vnbase/log/Log.h"
#include "win32/Apartment.h"
#include "win32/ErrorText.h"
#include "win32/Strings.h"
#include "win32/ThreadHolder.h"

using namespace vnbase;
using namespace win32_utils;

namespace morvane_dll {
namespace {

constexpr sErrorSite kNoEventCopy{0x70001, "FilterGraph", 222};
constexpr sErrorSite kNotLocked{0x70001, "FilterGraph", 223};
constexpr sLogSite kLogWaitFailed{"MediaEvent", 118};
constexpr sLogSite kLogNoWaitSet{"MediaEvent", 119};

// Long enough that a wait that keeps failing costs next to nothing, short enough that events are late by
// no more than that once waits work again.
constexpr DWORD kRetryDelayMs = 100;

// The failure of the system call that set the thread's last error.
HRESULT lastFailure() {
    const DWORD error = GetLastError();
    return error != ERROR_SUCCESS ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

// A graph whose event handle can't be had has no events to wait for. One whose handle can't be copied would
// be deaf, so it is refused.
tHandle duplicateEventHandle(IMediaEventEx& source) {
    OAEVENT original = 0;
    tHandle copy;
    if (SUCCEEDED(source.GetEventHandle(&original)) &&
        !DuplicateHandle(GetCurrentProcess(), reinterpret_cast<HANDLE>(original), GetCurrentProcess(),
                         copy.put(), 0, FALSE, DUPLICATE_SAME_ACCESS)) {
        raiseIfFailed(lastFailure(), kNoEventCopy,
                      L"The filter graph could not be created, because its events could not be set up. "
                      L"Due to : ");
    }
    return copy;
}

}  // namespace

std::unique_lock<CMutex> holdOrRaise(CMutex& mutex, std::wstring_view failure) {
    if (!mutex.acquire()) {
        raiseIfFailed(lastFailure(), kNotLocked, concat(failure, L" Due to : "));
    }
    return std::unique_lock(mutex, std::adopt_lock);
}

sMediaEventThread::tEntries::iterator sMediaEventThread::find(IMediaEventEx* source) {
    return std::ranges::find_if(entries_, [source](const auto& entry) { return entry->source == source; });
}

void sMediaEventThread::addGraph(IMediaEventEx* source) {
    auto entry =
        std::make_shared<sGraphEventEntry>(sGraphEventEntry{source, duplicateEventHandle(*source), {}});
    const auto lock = holdOrRaise(
        listLock_, L"The filter graph could not be created, because its events could not be set up.");
    entries_.push_back(std::move(entry));
    changeEvent_.set();
}

void sMediaEventThread::removeGraph(IMediaEventEx* source) {
    // The thread may still have the entry in its wait set. What the entry holds is released here all the
    // same, on the caller's thread and after the lock; unless a sink of this graph is the caller, in which
    // case the delivery lets go of the sinks when it ends.
    std::vector<sRegistration> sinks;
    const std::scoped_lock lock(listLock_);
    const auto found = find(source);
    if (found == entries_.end()) {
        return;
    }
    sGraphEventEntry& entry = **found;
    if (entry.delivering) {
        for (sRegistration& registration : entry.sinks) {
            registration.removed = true;
        }
    } else {
        sinks.swap(entry.sinks);
    }
    entry.source.releaseInterface();
    entries_.erase(found);
    changeEvent_.set();
}

void sMediaEventThread::addSink(IMediaEventEx* source, IMediaEventCB* sink) {
    const auto lock = holdOrRaise(listLock_, L"The event sink could not be added to the graph.");
    if (const auto entry = find(source); sink && entry != entries_.end()) {
        (*entry)->sinks.push_back({sink});
    }
}

void sMediaEventThread::removeSink(IMediaEventEx* source, IMediaEventCB* sink) {
    tComPtr<IMediaEventCB> removed;  // released after the lock
    const auto lock = holdOrRaise(listLock_, L"The event sink could not be removed from the graph.");
    const auto found = find(source);
    if (!sink || found == entries_.end()) {
        return;
    }
    sGraphEventEntry& entry = **found;
    const auto first = std::ranges::find_if(entry.sinks, [sink](const sRegistration& registration) {
        return !registration.removed && registration.sink == sink;
    });
    if (first == entry.sinks.end()) {
        return;
    }
    if (entry.delivering) {
        first->removed = true;
    } else {
        removed = std::move(first->sink);
        entry.sinks.erase(first);
    }
}

uint32_t sMediaEventThread::run() {
    win32_utils::setThreadName(-1, "Morvane : CMediaEvent Thread");
    // A sink may release its graph here, which takes COM.
    const CApartment apartment;
    logText<kLogLifetime>(L" CMediaEvent Thread started\n");
    while (!stopping_) {
        try {
            if (!waitSetStale_ || gatherWaitSet()) {
                serveOnce();
                continue;
            }
        } catch (const std::bad_alloc&) {
            // The text of a failed wait could not be had.
        }
        Sleep(kRetryDelayMs);
    }
    logText<kLogLifetime>(L" CMediaEvent Thread ended\n");
    return 0;
}

// Only when the list has changed. False, with the list lock released, when memory lacks: the earlier set is
// then kept, but not waited on, as a graph that it lacks would wait meanwhile.
bool sMediaEventThread::gatherWaitSet() {
    try {
        std::vector<HANDLE> handles;
        tEntries waitedFor;
        // Declared last, so that the entries of graphs that are gone are let go of after it.
        const std::scoped_lock lock(listLock_);
        handles.reserve(entries_.size() + 2);
        waitedFor.reserve(entries_.size());
        handles.push_back(stopEvent_.handle());
        handles.push_back(changeEvent_.handle());
        for (const auto& entry : entries_) {
            if (entry->eventHandle) {
                waitedFor.push_back(entry);
                handles.push_back(entry->eventHandle.get());
            }
        }
        changeEvent_.reset();
        waitHandles_.swap(handles);
        waitedFor_.swap(waitedFor);
    } catch (const std::bad_alloc&) {
        if (!gatheringFails_) {
            gatheringFails_ = true;
            logError(kLogNoWaitSet,
                     L"The wait for the graphs' events could not be set up, for lack of memory; it is tried "
                     L"again until it works.\n");
        }
        return false;
    }
    gatheringFails_ = false;
    waitSetStale_ = false;
    return true;
}

// Waits once and delivers what has come.
void sMediaEventThread::serveOnce() {
    const DWORD index =
        WaitForMultipleObjects(waitHandles_.size(), waitHandles_.data(), FALSE, INFINITE) - WAIT_OBJECT_0;
    if (index >= waitHandles_.size()) {
        // Not an index: the wait failed. The stop is seen through the flag, as no wait may work now.
        if (!waitsFailing_) {
            waitsFailing_ = true;
            logError(kLogWaitFailed,
                     L"Waiting for the graphs' events failed; it is tried again until it works. "
                     L"Due to : ",
                     getErrorText(lastFailure()), L"\n");
        }
        Sleep(kRetryDelayMs);
        return;
    }
    waitsFailing_ = false;
    if (index == 1) {
        waitSetStale_ = true;
    } else if (index >= 2) {
        // A sink may remove the graph, and with it the list's share of the entry.
        const auto entry = waitedFor_[index - 2];
        dispatch(*entry);
    }
}

void sMediaEventThread::dispatch(sGraphEventEntry& entry) {
    const std::scoped_lock lock(listLock_);
    if (!entry.source) {
        return;
    }
    // A sink may remove the whole graph.
    const auto source = entry.source;
    long code = 0;
    LONG_PTR param1 = 0;
    LONG_PTR param2 = 0;
    entry.delivering = true;
    while (entry.source && SUCCEEDED(source->GetEvent(&code, &param1, &param2, 0))) {
        // A sink may add sinks, which get the next event, and remove them, which only marks them. So the
        // first `count` registrations stay where they are, though the list may move in memory.
        const size_t count = entry.sinks.size();
        try {
            for (size_t i = 0; i < count; ++i) {
                if (!entry.sinks[i].removed) {
                    IMediaEventCB* const sink = entry.sinks[i].sink.get();
                    sink->onMediaEvent(source.get(), code, param1, param2);
                }
            }
        } catch (...) {
            // The remaining sinks miss this event, and the thread goes on.
        }
        source->FreeEventParams(code, param1, param2);
    }
    takeOutRemoved(entry);
    entry.delivering = false;
}

// Still delivering: a sink that is released here may remove others, which are then only marked, or add
// some, so the list is walked by index and again until a walk finds nothing marked.
void sMediaEventThread::takeOutRemoved(sGraphEventEntry& entry) {
    for (bool found = true; found;) {
        found = false;
        size_t kept = 0;
        for (size_t i = 0; i < entry.sinks.size(); ++i) {
            if (entry.sinks[i].removed) {
                found = true;
                // Empty and unmarked, the place is never taken for a registration.
                tComPtr<IMediaEventCB> removed = std::move(entry.sinks[i].sink);
                entry.sinks[i].removed = false;
                removed.releaseInterface();
            } else if (entry.sinks[i].sink) {
                if (kept != i) {
                    entry.sinks[kept] = std::move(entry.sinks[i]);
                }
                ++kept;
            }
        }
        entry.sinks.erase(entry.sinks.begin() + kept, entry.sinks.end());
    }
}

}  // namespace morvane_dll
