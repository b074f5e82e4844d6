#include "morvane/graph/MediaEventThread.h"

#include <algorithm>

#include "vnbase/log/Log.h"
#include "win32/Apartment.h"
#include "win32/ThreadHolder.h"

using namespace vnbase;

namespace morvane_dll {
namespace {

constexpr DWORD kRetryDelayMs = 100;

tHandle duplicateEventHandle(IMediaEventEx& source) {
    OAEVENT original = 0;
    tHandle copy;
    if (SUCCEEDED(source.GetEventHandle(&original))) {
        DuplicateHandle(GetCurrentProcess(), reinterpret_cast<HANDLE>(original), GetCurrentProcess(),
                        copy.put(), 0, FALSE, DUPLICATE_SAME_ACCESS);
    }
    return copy;
}

}  // namespace

sMediaEventThread::tEntries::iterator sMediaEventThread::find(IMediaEventEx* source) {
    return std::ranges::find_if(entries_, [source](const auto& entry) { return entry->source == source; });
}

void sMediaEventThread::addGraph(IMediaEventEx* source) {
    auto entry =
        std::make_shared<sGraphEventEntry>(sGraphEventEntry{source, duplicateEventHandle(*source), {}});
    const std::scoped_lock lock(listLock_);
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
    const std::scoped_lock lock(listLock_);
    if (const auto entry = find(source); sink && entry != entries_.end()) {
        (*entry)->sinks.push_back(std::make_shared<tComPtr<IMediaEventCB>>(sink));
    }
}

void sMediaEventThread::removeSink(IMediaEventEx* source, IMediaEventCB* sink) {
    tRegistration removed;  // released after the lock
    const std::scoped_lock lock(listLock_);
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
    for (bool running = true; running;) {
        try {
            running = serveOnce();
        } catch (const std::bad_alloc&) {
            running = WaitForSingleObject(stopEvent_.handle(), kRetryDelayMs) == WAIT_TIMEOUT;
        }
    }
    logText<kLogLifetime>(L" CMediaEvent Thread ended\n");
    return 0;
}

// Waits once and delivers what has come. False when the thread is to end.
bool sMediaEventThread::serveOnce() {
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
        return WaitForSingleObject(stopEvent_.handle(), kRetryDelayMs) == WAIT_TIMEOUT;
    }
    if (index >= 2) {
        dispatch(*waitedFor[index - 2]);
    }
    return index != 0;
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
