#include <cstdio>
#include <filesystem>

#include "bench/Bench.h"
#include "bench/LibraryCalls.h"
#include "rig/Road.h"

using namespace std::chrono_literals;

namespace bench {
namespace {

constexpr int kWarmUpRounds = 10;
constexpr int kRounds = 1000;

// Counts the blocks of the task allocator that were taken since it was registered and are not yet freed,
// whoever took them.
class CTaskBlockCounter final : public CImplements<CAggregatable, IMallocSpy> {
public:
    void* PostAlloc(void* block) override { return blocks += block != nullptr, block; }
    void* PreFree(void* block, BOOL spied) override { return blocks -= block && spied, block; }
    SIZE_T PreRealloc(void* block, SIZE_T size, void** request, BOOL spied) override {
        blocks -= block && spied;
        *request = block;
        return size;
    }
    void* PostRealloc(void* block, BOOL) override { return PostAlloc(block); }

    SIZE_T PreAlloc(SIZE_T size) override { return size; }
    void PostFree(BOOL) override {}
    void* PreGetSize(void* block, BOOL) override { return block; }
    SIZE_T PostGetSize(SIZE_T size, BOOL) override { return size; }
    void* PreDidAlloc(void* block, BOOL) override { return block; }
    int PostDidAlloc(void*, BOOL, int answer) override { return answer; }
    void PreHeapMinimize() override {}
    void PostHeapMinimize() override {}

    std::atomic<int64_t> blocks = 0;
};

// Wine's GetProcessHandleCount always answers 0.
int64_t countHandles() {
    int64_t count = 0;
    for (uintptr_t value = 4; value < 0x20000; value += 4) {
        DWORD flags = 0;
        count += GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags) != FALSE;
    }
    return count;
}

}  // namespace

void endurance() {
    rig::sFullRig rig;
    const auto file = std::filesystem::temp_directory_path() / "endurance.avi";
    int failures = 0;
    int libraryHeld = 0;
    const auto runRounds = [&](int rounds) {
        for (int round = 0; round < rounds; ++round) {
            hvn_morvane::InitMorvane();
            for (const auto sink : {rig::eSink::Grabber, rig::eSink::Renderer, rig::eSink::Recorder}) {
                failures += !rig.travel(sink, file, 10s);
            }
            hvn_morvane::ShutDownMorvane();
            libraryHeld += hvn_morvane::getMorvaneDLLRep_() != nullptr;
        }
    };

    const auto taskMemory = makeObject<CTaskBlockCounter>();
    if (FAILED(CoRegisterMallocSpy(taskMemory.get()))) {
        throw std::runtime_error("the task allocator can't be watched");
    }
    libraryCalls();
    runRounds(kWarmUpRounds);
    const int64_t objects = CBaseObject::ObjectsActive();
    const int64_t handles = countHandles();
    const int64_t heapBlocks = libraryCalls().heapBlocks;
    const int64_t taskBlocks = taskMemory->blocks;
    const double seconds = secondsFor([&] { runRounds(kRounds); });

    std::printf("  %d rounds of start-up, each of the three sinks, and shut-down in %.0f s\n", kRounds,
                seconds);
    expectAtMost("captures whose frames did not arrive", failures, 0);
    expectAtMost("shut-downs that found a library object alive", libraryHeld, 0);
    expectAtMost("growth in live objects of the rig", CBaseObject::ObjectsActive() - objects, 0);
    expectAtMost("growth in the handles of the process", countHandles() - handles, 0);
    expectAtMost("growth in the library's heap blocks", libraryCalls().heapBlocks - heapBlocks, 0);
    expectAtMost("growth in the task-allocator blocks of the process", taskMemory->blocks - taskBlocks, 0);
    CoRevokeMallocSpy();
    std::filesystem::remove(file);
}

}  // namespace bench
