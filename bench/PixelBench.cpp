#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numeric>
#include <random>

#include "bench/Bench.h"
#include "bench/LibraryCalls.h"
#include "rig/Camera.h"
#include "rig/Client.h"
#include "vnbase/media/ColourFormats.h"

using namespace vnbase;

namespace bench {
namespace {

constexpr int kRounds = 31;
constexpr uint32_t kAnyLevel = 65535;

struct sSize {
    int width;
    int height;

    size_t pixels() const { return size_t{1} * width * height; }
};

constexpr sSize kFullHD{1920, 1080};
constexpr sSize kUltraHD{3840, 2160};

const std::vector<GUID> kSources = {MEDIASUBTYPE_RGB32, MEDIASUBTYPE_RGB24, MEDIASUBTYPE_RGB565,
                                    MEDIASUBTYPE_RGB555};
const std::vector<GUID> kFormats = {MEDIASUBTYPE_RGB32, MEDIASUBTYPE_RGB24, MEDIASUBTYPE_RGB565,
                                    MEDIASUBTYPE_RGB555, MEDIASUBTYPE_RGB8};

std::string nameOf(const GUID& subtype) {
    return win32_utils::wstringToUtf8(findColourFormat(subtype)->name);
}

std::vector<BYTE> randomBytes(size_t size) {
    std::vector<BYTE> bytes(size);
    std::ranges::generate(bytes, std::mt19937());
    return bytes;
}

// Times work in turns with a memcpy of a 1920 x 1080 RGB32 frame, so that the machine's load falls on both.
class CYardstick {
public:
    // `timeOnce` does the work and answers its seconds. The result is in multiples of the memcpy.
    double measure(const std::function<double()>& timeOnce) {
        std::vector<double> work;
        std::vector<double> copies;
        for (int i = 0; i < kRounds; ++i) {
            // Each is run twice, and so timed with its own buffers in the cache as far as they fit.
            copy();
            copies.push_back(secondsFor([&] { copy(); }));
            timeOnce();
            work.push_back(timeOnce());
        }
        medians_.push_back(median(copies));
        return median(work) / medians_.back();
    }

    double seconds() const { return median(medians_); }

private:
    void copy() { memcpy_(to_.data(), from_.data(), from_.size()); }

    void* (*volatile memcpy_)(void*, const void*, size_t) = std::memcpy;  // never optimised away
    const std::vector<BYTE> from_ = randomBytes(4 * kFullHD.pixels());
    std::vector<BYTE> to_ = from_;
    std::vector<double> medians_;
};

// The time per pixel at 3840 x 2160 over that at 1920 x 1080.
double growth(double ultraHD, double fullHD) {
    return (ultraHD / kUltraHD.pixels()) / (fullHD / kFullHD.pixels());
}

void measureConverters(CYardstick& yardstick) {
    const auto converter = innerInterface<IBasicVideoTransformFilter>(
        rig::create(CATEGORY_ColourSpaceConverter, CLSID_DShowCSCFilter));
    const std::vector<BYTE> source = randomBytes(4 * kUltraHD.pixels());
    std::vector<BYTE> destination(source.size());

    std::vector<double> pairs;
    double slowestPair = 0;
    double slowestCopy = 0;
    double worstGrowth = 0;
    std::printf("  %-18s %9s %9s %9s\n", "", "upright", "flipped", "growth");
    for (const GUID& from : kSources) {
        for (const GUID& to : kFormats) {
            const auto measure = [&](int width, int height) {
                return yardstick.measure([&] {
                    return secondsFor([&] {
                        if (converter->Transform(from, to, source.data(), destination.data(), width, height,
                                                 kAnyLevel) != S_OK) {
                            throw std::runtime_error("a conversion failed");
                        }
                    });
                });
            };
            const double upright = measure(kFullHD.width, kFullHD.height);
            const double flipped = measure(kFullHD.width, -kFullHD.height);
            const double grown = growth(measure(kUltraHD.width, kUltraHD.height), upright);
            std::printf("  %-18s %9.2f %9.2f %9.2f\n", (nameOf(from) + " to " + nameOf(to)).c_str(), upright,
                        flipped, grown);

            double& slowest = from == to ? slowestCopy : slowestPair;
            slowest = std::max({slowest, upright, flipped});
            worstGrowth = std::max(worstGrowth, grown);
            if (from != to) {
                pairs.push_back(upright);
            }
        }
    }
    const double product = std::accumulate(pairs.begin(), pairs.end(), 1.0, std::multiplies());
    expectAtMost("the 16 converting pairs, geometric mean", std::pow(product, 1.0 / pairs.size()), 3.5);
    expectAtMost("the slowest pair, upright or flipped", slowestPair, 7);
    expectAtMost("the slowest same-format copy, upright or flipped", slowestCopy, 5);
    expectAtMost("converters: worst growth of the time per pixel at 3840 x 2160", worstGrowth, 2);
}

// A running graph from a camera through `filter` into a grabber sink, without a clock.
class CLine {
public:
    CLine(const CMediaType& type, const rig::tFilter& filter, IMediaSampleGrabberCB* client) {
        camera.formats = {type};
        camera.paint = [](uint32_t, std::span<BYTE>) {};
        graph_ = rig::createGraph();
        if (!rig::buildLine(*graph_, {rig::openCamera(), filter, rig::createGrabberSink(client)})) {
            throw std::runtime_error("the camera could not be connected");
        }
        adopt(static_cast<IMediaFilter*>(graph_->queryGraphInterface(IID_IMediaFilter)))
            ->SetSyncSource(nullptr);
        graph_->start();
    }

    void capture(int frames) {
        if (!camera.capture(frames)) {
            throw std::runtime_error("the frames did not get through");
        }
    }

    rig::CCamera camera;

private:
    tComPtr<IDShowFilterGraph> graph_;
};

// The time from the overlay's callback, just before it draws, to the sink's.
class CDrawingTimer final : public CDelegating<CUnknown, IOverlayBitmapCB> {
public:
    struct sSinkClient final : rig::CIdleGrabberClient {
        HRESULT SampleCB(IBaseFilter*, IMediaSample*) override {
            arrived = std::chrono::steady_clock::now();
            return S_OK;
        }
        std::chrono::steady_clock::time_point arrived;
    };

    HRESULT SampleCB(IBaseFilter*, IMediaSample*) override {
        started_ = std::chrono::steady_clock::now();
        return S_OK;
    }
    HRESULT MediaTypeChanged(uint8_t, AM_MEDIA_TYPE*) override { return S_OK; }
    HRESULT StartStreaming(const AM_MEDIA_TYPE*) override { return S_OK; }
    HRESULT StopStreaming() override { return S_OK; }

    double seconds() const { return std::chrono::duration<double>(sinkClient->arrived - started_).count(); }

    const tComPtr<sSinkClient> sinkClient = makeObject<sSinkClient>();

private:
    std::chrono::steady_clock::time_point started_;
};

// An overlay filter that draws `picture`, with black as its key.
rig::tFilter createOverlay(std::vector<BYTE>& picture, IOverlayBitmapCB* callback) {
    auto filter = rig::create(CATEGORY_InProcessObject, CLSID_OverlayBitmap);
    const auto overlay = innerInterface<IOverlayBitmap>(filter);
    overlay->SetOverlayBuffer(picture.data());
    overlay->SetCallback(callback);
    overlay->SetEnable(1);
    return filter;
}

double measureOverlay(CYardstick& yardstick, const GUID& subtype, sSize size) {
    const CMediaType type = rig::videoType(subtype, size.width, size.height);
    std::vector<BYTE> picture = randomBytes(type.lSampleSize);
    const size_t pixelSize = picture.size() / size.pixels();
    std::mt19937 coin(1);
    for (size_t i = 0; i < picture.size(); i += pixelSize) {
        std::fill_n(&picture[i], coin() % 2 * pixelSize, 0);
    }
    const auto timer = makeObject<CDrawingTimer>();
    CLine line(type, createOverlay(picture, timer.get()), timer->sinkClient.get());
    return yardstick.measure([&] {
        // Two frames in one go, so that the one that is timed does not find its thread just woken up.
        line.capture(2);
        return timer->seconds();
    });
}

void measureOverlays(CYardstick& yardstick) {
    double worstGrowth = 0;
    for (const GUID& subtype : kFormats) {
        const double fullHD = measureOverlay(yardstick, subtype, kFullHD);
        expectAtMost("overlay, half keyed at random, " + nameOf(subtype), fullHD,
                     subtype == MEDIASUBTYPE_RGB32 ? 3 : 7);
        worstGrowth = std::max(worstGrowth, growth(measureOverlay(yardstick, subtype, kUltraHD), fullHD));
    }
    expectAtMost("overlay: worst growth of the time per pixel at 3840 x 2160", worstGrowth, 2);
}

void countCallsWhileStreaming() {
    const CMediaType type = rig::videoType(MEDIASUBTYPE_RGB24, kFullHD.width, kFullHD.height);
    std::vector<BYTE> picture = randomBytes(type.lSampleSize);
    const auto timer = makeObject<CDrawingTimer>();
    int64_t allocations = 0;
    int64_t registryReads = 0;
    for (const rig::tFilter& filter :
         {rig::create(CATEGORY_ColourSpaceConverter, CLSID_DShowCSCFilter),
          createOverlay(picture, timer.get()), rig::create(CATEGORY_InProcessObject, CLSID_FixFormat)}) {
        CLine line(type, filter, timer->sinkClient.get());
        line.capture(1);
        const sLibraryCalls before = libraryCalls();
        line.capture(100);
        allocations += libraryCalls().allocations - before.allocations;
        registryReads += libraryCalls().registryReads - before.registryReads;
    }
    expectAtMost("allocations in 100 frames through each of the three filters", allocations, 0);
    expectAtMost("registry reads in the same frames", registryReads, 0);
}

}  // namespace

void pixels() {
    hvn_morvane::InitMorvane();
    std::printf("  medians at 1920 x 1080, in multiples of one memcpy of an RGB32 frame\n");
    CYardstick yardstick;
    measureConverters(yardstick);
    measureOverlays(yardstick);
    countCallsWhileStreaming();
    std::printf("  that memcpy took %.0f microseconds\n", yardstick.seconds() * 1e6);
    hvn_morvane::ShutDownMorvane();
}

}  // namespace bench
