#include <cstdio>
#include <filesystem>

#include "bench/Bench.h"
#include "bench/LibraryCalls.h"
#include "rig/AviStandIns.h"
#include "rig/Camera.h"
#include "rig/Client.h"

using namespace vnbase;

namespace bench {
namespace {

constexpr int kStretches = 100;
constexpr int kFramesPerStretch = 500;

void take(rig::CCamera& camera, int frames) {
    if (!camera.capture(frames)) {
        throw std::runtime_error("the frames did not get through");
    }
}

// One long recording, paused between its stretches.
void recordLong(rig::CCamera& camera, const std::filesystem::path& file) {
    const auto graph = rig::createGraph();
    const auto sink = rig::createAviSink(file);
    const auto control = queryInterface<IBaseSinkFilterType>(sink);
    if (!rig::buildLine(*graph, {rig::openCamera(), sink})) {
        throw std::runtime_error("the camera could not be connected");
    }
    graph->start();
    take(camera, 10);

    const int64_t blocksBefore = libraryCalls().heapBlocks;
    int64_t allocations = 0;
    for (int i = 0; i < kStretches; ++i) {
        control->setSinkMode(kSinkModePause);
        take(camera, 3);
        control->setSinkMode(kSinkModeRun);
        const int64_t allocationsBefore = libraryCalls().allocations;
        take(camera, kFramesPerStretch);
        allocations += libraryCalls().allocations - allocationsBefore;
    }
    const int64_t blocksGained = libraryCalls().heapBlocks - blocksBefore;
    graph->stop();

    expectAtLeast("frames' worth of bytes in the file",
                  std::filesystem::file_size(file) / camera.formats.front().lSampleSize,
                  kStretches * kFramesPerStretch);
    expectAtMost("allocations by the library while recording", allocations, 0);
    expectAtMost("heap blocks that the library gained, pauses included", blocksGained, 0);
}

}  // namespace

void recording() {
    const auto file = std::filesystem::temp_directory_path() / "MorvaneBench.avi";
    rig::CAviStandIns standIns;
    rig::CCamera camera;
    camera.formats = {rig::videoType(MEDIASUBTYPE_RGB24, 32, 24)};

    std::printf("  %d frames of 32 x 24 RGB24 with %d pauses\n", kStretches * kFramesPerStretch, kStretches);
    hvn_morvane::InitMorvane();
    recordLong(camera, file);
    hvn_morvane::ShutDownMorvane();
    std::filesystem::remove(file);
}

}  // namespace bench
