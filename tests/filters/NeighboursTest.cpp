/*
 * Places the library's filters between a camera and a receiving filter with demands of its own,
 * and checks what passes between the neighbours: field flags, changes of picture layout and
 * requests about buffers. sStrangerLine puts a CReceiver where the grabber sink would be. It notes
 * where the camera painted a frame and compares that address with the sample that arrives, which
 * tells a copy from a buffer passed through. The tests set up camera and receiver before start,
 * where types and buffers are agreed on.
 */
#include "rig/Receiver.h"
#include "tests/filters/FilterLine.h"
#include "vnbase/media/VideoMediaTypes.h"

using namespace vnbase;
using namespace rig;

namespace {

using AmongOtherFilters = CLibraryTest;

// Field 1 first, and a repeated field, as a sample's type-specific flags say them.
constexpr DWORD kFlags = 0x0004 | 0x0040;

TEST_F(AmongOtherFilters, FieldOrderAndInterlacingReachTheNextFilterInANewBuffer) {
    const CMediaType type = videoType(MEDIASUBTYPE_RGB24, 8, 4);
    for (const GUID& clsid : {CLSID_MediaSampleTransform, CLSID_DShowCSCFilter, CLSID_OverlayBitmap}) {
        SCOPED_TRACE(testing::PrintToString(clsid));
        CFilterLine line(clsid);
        if (const auto transform = innerInterface<IMediaSampleTransform>(line.filter)) {
            transform->SetCallback(makeObject<CAgreeingTransformClient>().get());
        }
        // Behind a read-only source the overlay draws into a copy.
        line.camera.readOnlyBuffers = true;
        // Frame 1 goes without flags between two that have them, which would show flags left over
        // from an earlier sample.
        line.camera.typeSpecificFlags = [](uint32_t number) { return number % 2 == 0 ? kFlags : DWORD{0}; };
        line.start({type}, type);
        line.camera.capture(3);
        const auto frames = line.collector->frames.take();
        ASSERT_EQ(frames.size(), 3U);
        for (const sFrame& frame : frames) {
            EXPECT_EQ(frame.typeSpecificFlags, &frame == &frames[1] ? 0 : kFlags);
        }
    }
}

// A line from the camera through one of the library's filters into a filter that we did not write.
struct sStrangerLine : CFilterLine {
    struct sArrival {
        sFrame frame;
        CMediaType type;  // that the receiver read it by
        // True if the sample lies in the buffer that the camera painted, false if a filter put it
        // into another.
        bool inCameraBuffer;
    };

    explicit sStrangerLine(const GUID& clsid) : CFilterLine(clsid) {
        camera.paint = [this](uint32_t number, std::span<BYTE> frame) {
            // Holds the address of the latest frame alone, so a sample must reach onSample before
            // the camera paints the next one.
            painted = frame.data();
            std::ranges::copy(frameBytes(number, frame.size()), frame.begin());
        };
        receiver->onSample = [this](IMediaSample& sample, const CMediaType& type) {
            BYTE* data = nullptr;
            sample.GetPointer(&data);
            arrivals.push({sFrame(sample), type, data == painted});
        };
    }

    // Hides the start of CFilterLine and connects the receiver instead of a sink, so collector
    // gets no frames here and results are read from arrivals.
    void start(const CMediaType& type) {
        connectInput({type});
        connectOutputTo(*receiver, type);
        graph->start();
    }

    const tComPtr<CReceiver> receiver = makeObject<CReceiver>();
    std::atomic<BYTE*> painted = nullptr;
    CInbox<sArrival> arrivals;
};

// A 64 x 48 RGB24 picture in lines of 80 pixels, as a renderer proposes for a surface of its own.
CMediaType widerSurface() {
    return altered(videoType(MEDIASUBTYPE_RGB24, 80, 48), [](CMediaType& type) {
        auto* info = reinterpret_cast<VIDEOINFOHEADER*>(type.pbFormat);
        // Lines are 80 * 3 = 240 bytes long, of which the first 64 * 3 = 192 are picture. The
        // whole takes 240 * 48 = 11,520 bytes, against 9,216 for a packed frame.
        info->rcSource = info->rcTarget = {0, 0, 64, 48};
    });
}

TEST_F(AmongOtherFilters, ARendererGetsTheLayoutThatItsBufferWasFilledInOrKeepsItsOwn) {
    const CMediaType packed = videoType(MEDIASUBTYPE_RGB24, 64, 48);
    const CMediaType topDown = videoType(MEDIASUBTYPE_RGB24, 64, -48);
    const CMediaType wider = widerSurface();
    enum class eSource { Writable, ReadOnly, OwnAllocator };
    const struct {
        GUID clsid;
        eSource source;
        bool accepted;
    } cases[] = {
        {CLSID_MediaSampleGrabber, eSource::Writable, true},
        // Copies that the grabber can foresee, for it writes into a read-only buffer.
        {CLSID_MediaSampleGrabber, eSource::ReadOnly, false},
        // Copies that come to light only after the renderer has asked.
        {CLSID_MediaSampleGrabber, eSource::OwnAllocator, true},
        {CLSID_OverlayBitmap, eSource::Writable, false},
        {CLSID_OverlayBitmap, eSource::ReadOnly, false},
        {CLSID_FixFormat, eSource::Writable, false},
    };
    for (const auto& [clsid, source, accepted] : cases) {
        for (const CMediaType& proposal : {topDown, wider}) {
            SCOPED_TRACE(testing::PrintToString(clsid) + " " + std::to_string(static_cast<int>(source)) +
                         " " + std::to_string(getImageSize(proposal).first));
            sStrangerLine line(clsid);
            if (const auto grabber = innerInterface<IMediaSampleGrabber>(line.filter)) {
                grabber->SetModifiesData(source == eSource::ReadOnly);
            }
            line.camera.readOnlyBuffers = source == eSource::ReadOnly;
            line.camera.ownAllocatorOnly = source == eSource::OwnAllocator;
            line.camera.writesAnyLayout = true;
            line.receiver->ownAllocatorOnly = true;
            line.receiver->proposal = proposal;
            // The buffers have to hold the proposed layout, which for the wider surface is more
            // than a packed frame.
            line.receiver->requirements.cbBuffer = proposal.lSampleSize;
            line.start(packed);
            EXPECT_EQ(line.receiver->proposalAccepted(), accepted);
            line.camera.capture(2);
            const auto arrivals = line.arrivals.take();
            ASSERT_EQ(arrivals.size(), 2U);
            for (uint32_t i = 0; i < 2; ++i) {
                // After an accepted proposal the samples must be read by that layout, after a
                // refused one by the packed type. pictureOf takes the layout out, so the bytes
                // compare with the same packed frame either way.
                EXPECT_TRUE(arrivals[i].type == (accepted ? proposal : packed));
                EXPECT_EQ(pictureOf(arrivals[i].frame.bytes, arrivals[i].type),
                          frameBytes(i, packed.lSampleSize));
            }
        }
    }
}

// The renderer asks for no more than a packed frame, and the source keeps to buffers of its own.
TEST_F(AmongOtherFilters, AFrameThatACopyCannotHoldEndsTheStreamWithAnError) {
    // The wider layout is agreed on first, and then the camera's own buffers force the grabber to
    // copy: 11,520 bytes are needed where a packed frame has 9,216.
    sStrangerLine line(CLSID_MediaSampleGrabber);
    line.camera.writesAnyLayout = true;
    line.camera.ownAllocatorOnly = true;
    line.receiver->ownAllocatorOnly = true;
    line.receiver->proposal = widerSurface();
    line.start(videoType(MEDIASUBTYPE_RGB24, 64, 48));
    EXPECT_FALSE(line.camera.capture(1));
    EXPECT_EQ(line.camera.lastResult(), E_UNEXPECTED);
    const auto codes = line.events->codes.take(1);
    EXPECT_TRUE(!codes.empty() && codes.front() == EC_ERRORABORT);
    EXPECT_TRUE(line.arrivals.take().empty());
}

TEST_F(AmongOtherFilters, WhatAReceiverAsksOfBuffersReachesTheSourceAndACopyHoldsWhatCame) {
    // 307,200 bytes a frame, of a type that says that its samples vary in size.
    const CMediaType variable = altered(videoType(MEDIASUBTYPE_RGB32, 320, 240),
                                        [](CMediaType& type) { type.bFixedSizeSamples = FALSE; });
    // The members are cBuffers, cbBuffer, cbAlign and cbPrefix, so this one asks for 8 bytes ahead
    // of the data and the next for 8 buffers. Zero makes no demand.
    constexpr ALLOCATOR_PROPERTIES kPrefix{0, 0, 0, 8};  // as a multiplexer asks, for its chunk headers
    constexpr ALLOCATOR_PROPERTIES kQueue{8, 0, 0, 0};   // as a renderer that keeps two samples queued
    // The last member tells whether the receiver should get another buffer than the camera's. In
    // these cases the overlay copies from read-only buffers alone, while the converter and the
    // transform fill buffers of their own.
    const struct {
        GUID clsid;
        bool readOnly;
        ALLOCATOR_PROPERTIES wanted;
        bool copied;
    } cases[] = {
        {CLSID_FixFormat, false, kPrefix, false},    {CLSID_OverlayBitmap, false, kPrefix, false},
        {CLSID_OverlayBitmap, true, kPrefix, true},  {CLSID_MediaSampleGrabber, false, kPrefix, false},
        {CLSID_FixFormat, false, kQueue, false},     {CLSID_OverlayBitmap, false, kQueue, false},
        {CLSID_OverlayBitmap, true, kQueue, true},   {CLSID_MediaSampleGrabber, false, kQueue, false},
        {CLSID_DShowCSCFilter, false, kQueue, true}, {CLSID_MediaSampleTransform, false, kQueue, true},
    };
    for (const auto& [clsid, readOnly, wanted, copied] : cases) {
        SCOPED_TRACE(testing::PrintToString(clsid) + (readOnly ? " read-only" : "") +
                     (wanted.cbPrefix ? " prefix" : " queue"));
        sStrangerLine line(clsid);
        if (const auto transform = innerInterface<IMediaSampleTransform>(line.filter)) {
            transform->SetCallback(makeObject<CAgreeingTransformClient>().get());
        }
        line.camera.readOnlyBuffers = readOnly;
        line.receiver->requirements = wanted;
        // Two samples stay with the receiver, so a line with too few buffers could run dry before
        // the fourth frame. The time limit given to capture is there for that.
        line.receiver->held = wanted.cBuffers > 0 ? 2 : 0;
        line.start(variable);
        EXPECT_TRUE(line.camera.capture(4, std::chrono::seconds(3)));
        const auto arrivals = line.arrivals.take();
        ASSERT_EQ(arrivals.size(), 4U);
        for (uint32_t i = 0; i < 4; ++i) {
            EXPECT_EQ(arrivals[i].inCameraBuffer, !copied);
            // The agreeing client leaves the output buffer as it is, so there is no content to
            // compare.
            if (clsid != CLSID_MediaSampleTransform) {
                EXPECT_EQ(arrivals[i].frame.bytes, frameBytes(i, variable.lSampleSize));
            }
        }
        const ALLOCATOR_PROPERTIES granted = line.receiver->granted();
        // These are lower bounds, since an allocator may grant more than was asked.
        EXPECT_GE(granted.cbPrefix, wanted.cbPrefix);
        EXPECT_GE(granted.cBuffers, wanted.cBuffers);
    }
}

}  // namespace
