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
    // same, on the caller's thread and after the lock.
    std::vector<tRegistration> sinks;
    const std::scoped_lock lock(listLock_);
    if (const auto entry = find(source); entry != entries_.end()) {
        sinks.swap((*entry)->sinks);
        (*entry)->source.releaseInterface();
        entries_.erase(entry);
        changeEvent_.set();
    }
}

void sMediaEventThread::addSink(IMediaEventEx* source, IMediaEventCB* sink) {
    const auto lock = holdOrRaise(listLock_, L"The event sink could not be added to the graph.");
    if (const auto entry = find(source); sink && entry != entries_.end()) {
        (*entry)->sinks.push_back(std::make_shared<tComPtr<IMediaEventCB>>(sink));
    }
}

void sMediaEventThread::removeSink(IMediaEventEx* source, IMediaEventCB* sink) {
    tRegistration removed;  // released after the lock
    const auto lock = holdOrRaise(listLock_, L"The event sink could not be removed from the graph.");
    const auto entry = find(source);
    if (entry == entries_.end()) {
        return;
    }
    auto& sinks = (*entry)->sinks;
    if (const auto first = std::ranges::find_if(sinks, [sink](const auto& held) { return *held == sink; });
        first != sinks.end()) {
        removed = *first;
        sinks.erase(first);
    }
}

uint32_t sMediaEventThread::run() {
    win32_utils::setThreadName(-1, "Morvane : CMediaEvent Thread");
    // A sink may release its graph here, which takes COM.
    const CApartment apartment;
    logText<kLogLifetime>(L" CMediaEvent Thread started\n");
    while (!stopping_) {
        try {
            serveOnce();
        } catch (const std::bad_alloc&) {
            Sleep(kRetryDelayMs);
        }
    }
    logText<kLogLifetime>(L" CMediaEvent Thread ended\n");
    return 0;
}

// Waits once and delivers what has come.
void sMediaEventThread::serveOnce() {
    tEntries waitedFor;
    std::vector<HANDLE> handles{stopEvent_.handle(), changeEvent_.handle()};
    {
        const std::scoped_lock lock(listLock_);
        changeEvent_.reset();
        for (const auto& entry : entries_) {
            if (entry->eventHandle) {
                waitedFor.push_back(entry);
                handles.push_back(entry->eventHandle.get());
            }
        }
    }

    const DWORD index =
        WaitForMultipleObjects(handles.size(), handles.data(), FALSE, INFINITE) - WAIT_OBJECT_0;
    if (index >= handles.size()) {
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
    if (index >= 2) {
        dispatch(*waitedFor[index - 2]);
    }
}

void sMediaEventThread::dispatch(sGraphEventEntry& entry) {
    const std::scoped_lock lock(listLock_);
    // A sink may change the list or remove the whole graph, so both are worked on through copies.
    const auto source = entry.source;
    long code = 0;
    LONG_PTR param1 = 0;
    LONG_PTR param2 = 0;
    while (entry.source && SUCCEEDED(source->GetEvent(&code, &param1, &param2, 0))) {
        try {
            for (const tRegistration& sink : std::vector(entry.sinks)) {
                if (std::ranges::find(entry.sinks, sink) != entry.sinks.end()) {
                    (*sink)->onMediaEvent(source.get(), code, param1, param2);
                }
            }
        } catch (...) {
            // The remaining sinks miss this event, and the thread goes on.
        }
        source->FreeEventParams(code, param1, param2);
    }
}

}  // namespace morvane_dll
