#include <atomic>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "bench/Bench.h"
#include "rig/Client.h"
#include "win32/Event.h"

using namespace vnbase;

namespace bench {
namespace {

constexpr int kWarmUpRounds = 5;
constexpr int kRounds = 41;

// A sink that does nothing, or, as the last of its graph, counts the events down and says when all are in.
class CQuietSink final : public CDelegating<CUnknown, IMediaEventCB> {
public:
    CQuietSink() = default;
    CQuietSink(std::atomic<int>& left, HANDLE done) : left_(&left), done_(done) {}
    void onMediaEvent(IMediaEventEx*, long, LONG_PTR, LONG_PTR) override {
        if (left_ && --*left_ == 0) {
            SetEvent(done_);
        }
    }

private:
    std::atomic<int>* left_ = nullptr;
    HANDLE done_ = nullptr;
};

// The median time, in seconds, from raising `burst` events at once to the last one's call on the last of
// `count` sinks, for each event.
double secondsPerEvent(size_t count, int burst) {
    const auto graph = rig::createGraph();
    const auto queue = adopt(static_cast<IMediaEventSink*>(graph->queryGraphInterface(IID_IMediaEventSink)));
    const win32_utils::CEvent done(false, false);
    std::atomic<int> left = 0;
    std::vector<tComPtr<IMediaEventCB>> sinks;
    for (size_t i = 0; i + 1 < count; ++i) {
        sinks.push_back(makeObject<CQuietSink>());
    }
    sinks.push_back(makeObject<CQuietSink>(left, done.handle()));
    for (const auto& sink : sinks) {
        graph->addEventSink(sink.get());
    }
    std::vector<double> seconds;
    for (int round = 0; round < kWarmUpRounds + kRounds; ++round) {
        left = burst;
        const double taken = secondsFor([&] {
            for (int i = 0; i < burst; ++i) {
                queue->Notify(EC_USER, 0, 0);
            }
            if (WaitForSingleObject(done.handle(), 30'000) != WAIT_OBJECT_0) {
                throw std::runtime_error("the events did not reach the last sink");
            }
        });
        if (round >= kWarmUpRounds) {
            seconds.push_back(taken / burst);
        }
    }
    for (const auto& sink : sinks) {
        graph->removeEventSink(sink.get());
    }
    return median(seconds);
}

}  // namespace

// One event to many sinks. The list lock is held meanwhile, so this is also what other threads wait for when
// they add or remove a sink or a graph.
void events() {
    hvn_morvane::InitMorvane();
    for (const int burst : {1, 50}) {
        const double few = secondsPerEvent(2, burst);
        const double many = secondsPerEvent(1'000, burst);
        const double most = secondsPerEvent(8'000, burst);
        std::printf("  %s: to 2 sinks in %.1f us, to 1,000 in %.1f us, to 8,000 in %.1f us\n",
                    burst == 1 ? "one event alone" : "each of 50 events raised at once", few * 1e6,
                    many * 1e6, most * 1e6);
        // Linear growth gives 8 at most, as waking the thread costs the same for all; growth with the square
        // of the sinks gives 64.
        expectAtMost(burst == 1 ? "time for one event to 8,000 sinks, relative to 1,000"
                                : "the same for each of 50 events raised at once",
                     most / many, 10);
    }
    hvn_morvane::ShutDownMorvane();
}

}  // namespace bench
