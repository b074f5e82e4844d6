#include "morvane/graph/MediaEvent.h"

#include <atomic>
#include <utility>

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
    size_t graphCount = 0;                               // guarded by the media-event mutex
    std::shared_ptr<sMediaEventSingleton> nextUnjoined;  // the same
};

namespace {

constexpr vnbase::sErrorSite kTooManyGraphs{0x70001, "FilterGraph", 221};

// Made by the first graph that needs it, so that a system without a mutex to give fails that graph, and not
// the loading of the library, where nobody could catch it. Two graphs that are first at the same time each
// make one, and the second to be done destroys its own.
class CFirstUseMutex {
public:
    constexpr CFirstUseMutex() noexcept = default;
    ~CFirstUseMutex() { delete made_.load(); }
    CFirstUseMutex(const CFirstUseMutex&) = delete;
    CFirstUseMutex& operator=(const CFirstUseMutex&) = delete;

    // Throws the int -1 when the system has no mutex to give, and std::bad_alloc.
    CMutex& make() {
        if (CMutex* existing = made_.load()) {
            return *existing;
        }
        auto fresh = std::make_unique<CMutex>();
        CMutex* expected = nullptr;
        return made_.compare_exchange_strong(expected, fresh.get()) ? *fresh.release() : *expected;
    }
    // Null until a graph has made it.
    CMutex* ifMade() const noexcept { return made_.load(); }

private:
    std::atomic<CMutex*> made_ = nullptr;
};

// Never held while the list lock is taken or the thread is joined: a sink, which runs under the list lock,
// may come here to create or release a graph.
constinit CFirstUseMutex mediaEventMutex;

// The singleton that new graphs join. Its graphs own it, so nothing is torn down when the process ends.
std::weak_ptr<sMediaEventSingleton> current;
bool abandoned = false;

// Threads that a sink stopped from the inside, linked through `nextUnjoined`, so that stopping needs no
// memory. They still use the log, so the shut-down has to wait for them.
std::shared_ptr<sMediaEventSingleton> unjoined;

// Takes the threads that have ended out of `unjoined`, linked in the same way.
std::shared_ptr<sMediaEventSingleton> takeEnded() noexcept {
    std::shared_ptr<sMediaEventSingleton> ended;
    for (std::shared_ptr<sMediaEventSingleton>* link = &unjoined; *link;) {
        // A thread lets go of its list when it ends.
        if ((*link)->list.use_count() == 1) {
            auto node = std::exchange(*link, std::move((*link)->nextUnjoined));
            node->nextUnjoined = std::move(ended);
            ended = std::move(node);
        } else {
            link = &(*link)->nextUnjoined;
        }
    }
    return ended;
}

void stopThread(const std::shared_ptr<sMediaEventSingleton>& singleton) noexcept {
    singleton->list->stop();
    if (singleton->thread.join()) {
        return;
    }
    std::shared_ptr<sMediaEventSingleton> ended;  // let go of after the lock
    const std::scoped_lock lock(*mediaEventMutex.ifMade());
    ended = takeEnded();
    singleton->nextUnjoined = std::move(unjoined);
    unjoined = singleton;
}

// Taking a place and giving up the last one exclude each other, so no graph joins a thread that is ending.
std::shared_ptr<sMediaEventSingleton> takePlace() {
    const auto lock =
        holdOrRaise(mediaEventMutex.make(),
                    L"The filter graph could not be created, because its events could not be set up.");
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

// Only after takePlace, which has made the mutex.
void givePlaceUp(const std::shared_ptr<sMediaEventSingleton>& singleton) noexcept {
    if (abandoned) {
        return;
    }
    {
        const std::scoped_lock lock(*mediaEventMutex.ifMade());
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

void stopMediaEventThread() noexcept {
    CMutex* const mutex = mediaEventMutex.ifMade();
    if (abandoned || !mutex) {
        return;
    }
    std::shared_ptr<sMediaEventSingleton> ending;
    {
        const std::scoped_lock lock(*mutex);
        ending = std::exchange(unjoined, nullptr);
        if (auto singleton = std::exchange(current, {}).lock()) {
            singleton->nextUnjoined = std::move(ending);
            ending = std::move(singleton);
        }
    }
    while (ending) {
        // A thread that is stopped from the inside is linked anew.
        auto next = std::move(ending->nextUnjoined);
        stopThread(ending);
        ending = std::move(next);
    }
}

void abandonMediaEventThread() noexcept {
    abandoned = true;
}

}  // namespace morvane_dll
