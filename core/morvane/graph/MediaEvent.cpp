#include "morvane/graph/MediaEvent.h"

#include <algorithm>
#include <vector>

#include "morvane/graph/MediaEventThread.h"
#include "vnbase/error/Errors.h"
#include "win32/Strings.h"
#include "win32/ThreadHolder.h"

using namespace win32_utils;

namespace morvane_dll {

// One run of the event thread, shared by the graphs that it serves.
struct sMediaEventSingleton {
    std::shared_ptr<sMediaEventThread> list = std::make_shared<sMediaEventThread>();
    CThreadHolder thread;
    size_t graphCount = 0;  // guarded by mediaEventMutex
};

namespace {

constexpr vnbase::sErrorSite kTooManyGraphs{0x70001, "FilterGraph", 221};

// Never held while the list lock is taken or the thread is joined: a sink, which runs under the list lock,
// may come here to create or release a graph.
CMutex mediaEventMutex;

// The singleton that new graphs join. Its graphs own it, so nothing is torn down when the process ends.
std::weak_ptr<sMediaEventSingleton> current;
bool abandoned = false;

// Threads that a sink stopped from the inside. They still use the log, so the shut-down has to wait for them.
std::vector<std::shared_ptr<sMediaEventSingleton>> unjoined;

void stopThread(const std::shared_ptr<sMediaEventSingleton>& singleton) {
    singleton->list->stop();
    if (!singleton->thread.join()) {
        const std::scoped_lock lock(mediaEventMutex);
        // A thread lets go of its list when it ends.
        std::erase_if(unjoined, [](const auto& earlier) { return earlier->list.use_count() == 1; });
        unjoined.push_back(singleton);
    }
}

// Taking a place and giving up the last one exclude each other, so no graph joins a thread that is ending.
std::shared_ptr<sMediaEventSingleton> takePlace() {
    const auto lock = holdOrRaise(
        mediaEventMutex, L"The filter graph could not be created, because its events could not be set up.");
    auto singleton = current.lock();
    if (!singleton) {
        singleton = std::make_shared<sMediaEventSingleton>();
        singleton->thread.start(
            std::make_shared<CThreadHolder::thread_str_templated_sptr_<sMediaEventThread>>(singleton->list));
        current = singleton;
    }
    if (singleton->graphCount == sMediaEventThread::kMaxGraphs) {
        vnbase::raiseAt(kTooManyGraphs, concat(L"The filter graph could not be created, because at most ",
                                               sMediaEventThread::kMaxGraphs, L" can exist at one time."));
    }
    ++singleton->graphCount;
    return singleton;
}

void givePlaceUp(const std::shared_ptr<sMediaEventSingleton>& singleton) {
    if (abandoned) {
        return;
    }
    {
        const std::scoped_lock lock(mediaEventMutex);
        if (--singleton->graphCount > 0 || current.lock() != singleton) {
            return;
        }
        current.reset();
    }
    stopThread(singleton);
}

std::shared_ptr<sMediaEventSingleton> registerGraphEvents(IMediaEventEx* source) {
    auto singleton = takePlace();
    try {
        singleton->list->addGraph(source);
    } catch (...) {
        givePlaceUp(singleton);
        throw;
    }
    return singleton;
}

void unregisterGraphEvents(const std::shared_ptr<sMediaEventSingleton>& singleton, IMediaEventEx* source) {
    singleton->list->removeGraph(source);
    givePlaceUp(singleton);
}

}  // namespace

CMediaEvent::CMediaEvent(tComPtr<IMediaEventEx> source)
    : source_(std::move(source)), server_(registerGraphEvents(source_.get())) {}

CMediaEvent::~CMediaEvent() {
    unregisterGraphEvents(server_, source_.get());
}

void CMediaEvent::addSink(vnbase::IMediaEventCB* sink) {
    server_->list->addSink(source_.get(), sink);
}

void CMediaEvent::removeSink(vnbase::IMediaEventCB* sink) {
    server_->list->removeSink(source_.get(), sink);
}

void stopMediaEventThread() {
    if (abandoned) {
        return;
    }
    std::unique_lock lock(mediaEventMutex);
    auto ending = std::exchange(unjoined, {});
    if (const auto singleton = std::exchange(current, {}).lock()) {
        ending.push_back(singleton);
    }
    lock.unlock();
    std::ranges::for_each(ending, stopThread);
}

void abandonMediaEventThread() noexcept {
    abandoned = true;
}

}  // namespace morvane_dll
