#include <atomic>
#include <cstdio>

#include "bench/Bench.h"
#include "bench/LibraryCalls.h"
#include "rig/Camera.h"
#include "rig/Client.h"
#include "win32/MissingDeclarations.h"

using namespace vnbase;

namespace bench {
namespace {

constexpr int kFramesPerRound = 300;
constexpr int kRounds = 15;

// Counts the frames that do not lie in the buffer that the camera has just filled.
class CCopyDetector final : public rig::CIdleGrabberClient {
public:
    HRESULT SampleCB(IBaseFilter*, IMediaSample* sample) override {
        BYTE* pixels = nullptr;
        sample->GetPointer(&pixels);
        ++(pixels == cameraBuffer ? inPlace : copied);
        return S_OK;
    }

    std::atomic<BYTE*> cameraBuffer = nullptr;
    std::atomic<int> inPlace = 0;
    std::atomic<int> copied = 0;
};

struct sRound {
    double framesPerSecond;
    int64_t allocations;
};

sRound stream(rig::CCamera& camera, const rig::tFilter& sink) {
    const auto graph = rig::createGraph();
    if (!rig::buildLine(*graph, {rig::openCamera(), sink})) {
        throw std::runtime_error("the camera could not be connected");
    }
    adopt(static_cast<IMediaFilter*>(graph->queryGraphInterface(IID_IMediaFilter)))->SetSyncSource(nullptr);
    graph->start();

    bool streamed = camera.capture(10);
    const int64_t allocationsBefore = libraryCalls().allocations;
    const double seconds = secondsFor([&] { streamed &= camera.capture(kFramesPerRound); });
    const sRound round{kFramesPerRound / seconds, libraryCalls().allocations - allocationsBefore};

    graph->stop();
    if (!streamed) {
        throw std::runtime_error("the frames did not get through");
    }
    return round;
}

}  // namespace

void capture() {
    hvn_morvane::InitMorvane();
    const auto detector = makeObject<CCopyDetector>();
    rig::CCamera camera;
    camera.formats = {rig::videoType(MEDIASUBTYPE_RGB32, 1920, 1080)};
    // The least that a camera does: it writes each byte of the frame once.
    camera.paint = [&](uint32_t number, std::span<BYTE> frame) {
        std::memset(frame.data(), static_cast<BYTE>(number), frame.size());
        detector->cameraBuffer = frame.data();
    };

    std::vector<double> direct;
    std::vector<double> ratios;
    int64_t allocations = 0;
    for (int i = 0; i < kRounds; ++i) {
        direct.push_back(
            stream(camera, rig::create(CATEGORY_DShowFilterByCLSID, CLSID_NullRenderer)).framesPerSecond);
        const sRound grabbed = stream(camera, rig::createGrabberSink(detector.get()));
        ratios.push_back(grabbed.framesPerSecond / direct.back());
        allocations += grabbed.allocations;
    }
    hvn_morvane::ShutDownMorvane();

    std::printf("  1920 x 1080 RGB32, no clock: %.0f frames/s straight into the Null Renderer\n",
                median(direct));
    expectAtLeast("frame rate into the grabber sink, relative to that", median(ratios), 0.9);
    expectAtLeast("frames that reached the callback in the camera's buffer", detector->inPlace,
                  kRounds * kFramesPerRound);
    expectAtMost("frames that reached it as a copy", detector->copied, 0);
    expectAtMost("allocations by the library while streaming", allocations, 0);
}

}  // namespace bench
