#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "bench/Bench.h"
#include "bench/LibraryCalls.h"
#include "rig/Road.h"
#include "win32/Enumerate.h"

using namespace std::chrono_literals;

namespace bench {
namespace {

constexpr int kWarmUpRounds = 10;
constexpr int kRounds = 1000;
constexpr rig::eSink kSinks[] = {rig::eSink::Grabber, rig::eSink::Renderer, rig::eSink::Recorder};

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

// Wine's GetProcessHandleCount always answers 0. Handles are given out from the lowest free value up.
int64_t countHandles() {
    int64_t count = 0;
    for (uintptr_t value = 4, last = 0; value < last + 0x4000; value += 4) {
        if (DWORD flags = 0; GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) {
            ++count;
            last = value;
        }
    }
    return count;
}

// Wine's device enumerator, filter mapper and graph manager leak handles of their own. This uses each once,
// as one capture does, but without the library.
int64_t handlesLostByThePlatformPerCapture() {
    const int64_t before = countHandles();
    {
        tComPtr<ICreateDevEnum> devices;
        tComPtr<IFilterMapper2> mapper;
        tComPtr<IGraphBuilder> graph;
        tComPtr<IEnumMoniker> monikers;
        createInstance(CLSID_SystemDeviceEnum, devices);
        createInstance(CLSID_FilterMapper2, mapper);
        createInstance(CLSID_FilterGraph, graph);
        devices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, monikers.put(), 0);
        collect<IMoniker>(*monikers);
        mapper->EnumMatchingFilters(monikers.put(), 0, TRUE, MERIT_DO_NOT_USE, FALSE, 0, nullptr, nullptr,
                                    nullptr, FALSE, TRUE, 0, nullptr, nullptr, nullptr);
    }
    return countHandles() - before;
}

// MinGW's thread library, as linked into this program, guards its table of threads with one lock for the
// whole process, and gives that lock an event the first time two threads meet at it; the event lasts as long
// as the process. The rig's camera threads meet there only by chance, once in some dozens of rounds, so ten
// rounds of warm-up seldom reach it and the measured rounds then count its event as a handle lost. Threads
// started and joined from four threads at once meet there within a few hundred starts. Morvane.dll holds a
// copy of its own, which this leaves alone.
void meetAtTheThreadTable() {
    std::vector<std::thread> starters;
    for (int starter = 0; starter < 4; ++starter) {
        starters.emplace_back([] {
            for (int start = 0; start < 200; ++start) {
                std::thread([] {}).join();
            }
        });
    }
    for (auto& starter : starters) {
        starter.join();
    }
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
            for (const auto sink : kSinks) {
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
    meetAtTheThreadTable();
    runRounds(kWarmUpRounds);
    const int64_t platformLoss = handlesLostByThePlatformPerCapture();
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
    std::printf("  without the library, the platform loses %lld handles on the calls of each capture\n",
                platformLoss);
    expectAtMost("growth in the handles of the process beyond that",
                 countHandles() - handles - platformLoss * kRounds * std::ssize(kSinks), 0);
    expectAtMost("growth in the library's heap blocks", libraryCalls().heapBlocks - heapBlocks, 0);
    expectAtMost("growth in the task-allocator blocks of the process", taskMemory->blocks - taskBlocks, 0);
    CoRevokeMallocSpy();
    std::filesystem::remove(file);
}

}  // namespace bench
