#include <algorithm>
#include <future>
#include <random>

#include "tests/filters/FilterLine.h"
#include "tests/support/GuardedBuffer.h"

using namespace vnbase;
using namespace rig;

namespace {

using OverlayBitmap = CLibraryTest;

constexpr GUID kGrey = fourCCSubtype("GREY");
constexpr BYTE kInk = 0xA5;

class CStoryTeller final : public CDelegating<CUnknown, IOverlayBitmapCB> {
public:
    HRESULT SampleCB(IBaseFilter*, IMediaSample* sample) override {
        undrawn.push(sFrame(*sample));
        return note("sample");
    }
    HRESULT MediaTypeChanged(uint8_t changed, AM_MEDIA_TYPE* type) override {
        return note("changed" + std::to_string(changed) + ":" + std::to_string(type->lSampleSize));
    }
    HRESULT StartStreaming(const AM_MEDIA_TYPE* type) override {
        return note("start:" + std::to_string(type->lSampleSize));
    }
    HRESULT StopStreaming() override { return note("stop"); }

    CInbox<sFrame> undrawn;
    std::string story;

private:
    // The filter must take no notice of the failure.
    HRESULT note(const std::string& text) {
        story += text + " ";
        return E_FAIL;
    }
};

// Its picture is all ink at first, and ends at a no-access page.
struct sOverlayLine : CFilterLine {
    explicit sOverlayLine(size_t pictureSize = 0) : CFilterLine(CLSID_OverlayBitmap), picture(pictureSize) {
        std::ranges::fill(picture.bytes(), kInk);
        overlay->SetOverlayBuffer(picture.data());
        overlay->SetEnable(1);
    }
    ~sOverlayLine() { graph->stop(); }

    const CGuardedBuffer picture;
    const tComPtr<CStoryTeller> callback = makeObject<CStoryTeller>();
    const tComPtr<IOverlayBitmap> overlay = innerInterface<IOverlayBitmap>(filter);
};

std::vector<BYTE> inkedFrame(uint32_t number, size_t size, size_t inked) {
    auto frame = frameBytes(number, size);
    std::fill_n(frame.begin(), inked, kInk);
    return frame;
}

TEST_F(OverlayBitmap, EveryFormatIsDrawnExceptWhereTheOverlayHasTheKey) {
    constexpr COLORREF kKey = RGB(0x12, 0x34, 0x56);
    const struct {
        GUID subtype;
        COLORREF key;
        uint32_t keyPixel;
        uint32_t comparedBits;  // none when the key can't match
    } cases[] = {
        {MEDIASUBTYPE_RGB32, kKey, 0x123456, 0xFFFFFF},
        {MEDIASUBTYPE_RGB24, kKey, 0x123456, 0xFFFFFF},
        {MEDIASUBTYPE_RGB24, 0, 0, 0xFFFFFF},  // also matches across two pixels
        {MEDIASUBTYPE_RGB32, kKey | 0x01000000, 0x01123456, 0},
        {MEDIASUBTYPE_RGB24, kKey | 0x01000000, 0x123456, 0},
        {MEDIASUBTYPE_RGB565, kKey, 0x11AA, 0xFFFF},
        {MEDIASUBTYPE_RGB555, kKey, 0x08CA, 0xFFFF},
        {MEDIASUBTYPE_RGB8, kKey, 0x12, 0xFF},
        {kSubtypeY800, kKey, 0x12, 0xFF},
        {kGrey, kKey, 0x12, 0xFF},
    };
    std::mt19937 random;
    for (const auto& [subtype, key, keyPixel, comparedBits] : cases) {
        SCOPED_TRACE(testing::PrintToString(subtype) + " " + std::to_string(key));
        const CMediaType type = videoType(subtype, 37, 23);
        const size_t size = pixelSize(subtype);
        sOverlayLine line(type.lSampleSize);
        auto expected = frameBytes(0, type.lSampleSize);
        for (size_t at = 0; at < expected.size(); at += size) {
            // The key, or one bit away from it.
            const uint32_t difference = random() % 2 == 0 ? 0 : 1U << random() % (8 * size);
            const uint32_t pixel = keyPixel ^ difference;
            std::memcpy(line.picture.data() + at, &pixel, size);
            if (comparedBits == 0 || (difference & comparedBits) != 0) {
                std::memcpy(&expected[at], &pixel, size);
            }
        }
        line.overlay->SetKeyColour(key);
        line.start({type});
        EXPECT_EQ(line.nextFrame(), expected);
    }
}

TEST_F(OverlayBitmap, NothingIsDrawnUnlessItIsEnabledWithAPictureInAKnownFormat) {
    {
        sOverlayLine line(16);
        line.start({videoType(kSubtypeY800, 4, 4)});
        line.overlay->SetEnable(2);
        EXPECT_EQ(line.nextFrame(), frameBytes(0, 16));
        line.overlay->SetEnable(1);
        EXPECT_EQ(line.nextFrame(), inkedFrame(1, 16, 16));
        line.overlay->SetOverlayBuffer(nullptr);
        EXPECT_EQ(line.nextFrame(), frameBytes(2, 16));
    }
    sOverlayLine line(32);
    line.overlay->SetOverlaySubtype(MEDIASUBTYPE_YUY2);
    line.start({videoType(fourCCSubtype("YUNV"), 4, 4)});
    EXPECT_EQ(line.nextFrame(), frameBytes(0, 32));
}

TEST_F(OverlayBitmap, DrawingStopsAtTheLastWholePixelOfTheSampleBuffer) {
    sOverlayLine line(50);
    line.overlay->SetCallback(line.callback.get());
    line.start({withSampleSize(videoType(MEDIASUBTYPE_RGB24, 4, 4), 50)});
    EXPECT_EQ(line.nextFrame(), inkedFrame(0, 50, 48));
    line.camera.changeFormat(videoType(MEDIASUBTYPE_RGB24, 40, 40));
    EXPECT_EQ(line.nextFrame(), inkedFrame(1, 50, 48));
}

TEST_F(OverlayBitmap, FramesThatGrowUnannouncedAreDrawnOnlyAsFarAsThePictureIsKnownToReach) {
    const CMediaType larger = videoType(MEDIASUBTYPE_RGB32, 4, 4);
    std::vector<BYTE> largerPicture(64, kInk);
    sOverlayLine line(48);
    line.start({videoType(MEDIASUBTYPE_RGB24, 4, 4), larger});
    line.camera.changeFormat(larger);
    EXPECT_EQ(line.nextFrame(), inkedFrame(0, 64, 48));
    // A stop and a start tell nothing of the growth.
    line.graph->stop();
    line.graph->start();
    EXPECT_EQ(line.nextFrame(), inkedFrame(0, 64, 48));
    line.overlay->SetOverlayBuffer(largerPicture.data());
    EXPECT_EQ(line.nextFrame(), inkedFrame(1, 64, 64));
}

TEST_F(OverlayBitmap, EachNewConnectionOfTheInputTellsHowFarThePictureReaches) {
    const CMediaType small = videoType(MEDIASUBTYPE_RGB24, 8, 4);
    const CMediaType large = videoType(MEDIASUBTYPE_RGB24, 64, 48);
    const CMediaType larger = videoType(MEDIASUBTYPE_RGB32, 64, 48);
    for (const bool setWhileConnected : {false, true}) {
        SCOPED_TRACE(setWhileConnected);
        sOverlayLine line(large.lSampleSize);
        if (setWhileConnected) {
            line.overlay->SetOverlayBuffer(nullptr);
        }
        line.start({small, large, larger});
        if (setWhileConnected) {
            line.overlay->SetOverlayBuffer(line.picture.data());
        }
        EXPECT_EQ(line.nextFrame(), inkedFrame(0, 96, 96));
        line.graph->stop();
        line.reconnect(large);
        line.graph->start();
        EXPECT_EQ(line.nextFrame(), inkedFrame(0, 9216, 9216));
        // Growth within the stream, and a restart, still keep to the size that the new connection gave.
        line.camera.changeFormat(larger);
        EXPECT_EQ(line.nextFrame(), inkedFrame(1, 12288, 9216));
        line.graph->stop();
        line.graph->start();
        EXPECT_EQ(line.nextFrame(), inkedFrame(0, 12288, 9216));
    }
}

TEST_F(OverlayBitmap, ACallbackSeesEachFrameUndrawnAndPinsTheSubtypeWhileStreaming) {
    const CMediaType larger = videoType(kGrey, 8, 4);
    const CMediaType other = videoType(MEDIASUBTYPE_RGB24, 2, 2);
    sOverlayLine line(32);
    line.overlay->SetCallback(line.callback.get());
    line.start({videoType(kGrey, 4, 4), larger});
    EXPECT_EQ(line.nextFrame(), inkedFrame(0, 16, 16));
    line.camera.changeFormat(larger);
    EXPECT_EQ(line.nextFrame(), inkedFrame(1, 32, 32));
    EXPECT_FALSE(line.accepts(other));
    line.graph->stop();
    EXPECT_TRUE(line.accepts(other));
    EXPECT_TRUE(areCameraFrames(line.callback->undrawn.take(), {0, 1}));
    EXPECT_EQ(line.callback->story, "start:16 sample changed1:32 sample stop ");
}

TEST_F(OverlayBitmap, TheCallersLockHoldsTheDrawingBackButNotTheCallbackOrTheSetters) {
    sOverlayLine line(16);
    line.overlay->SetCallback(line.callback.get());
    line.start({videoType(kSubtypeY800, 4, 4)});
    line.overlay->Lock(1);
    line.camera.request(1);
    EXPECT_EQ(line.callback->undrawn.take(1).size(), 1U);
    std::async(std::launch::async, [&] { line.overlay->SetKeyColour(kInk + 1); }).wait();
    std::ranges::fill(line.picture.bytes().subspan(8), kInk + 1);
    line.overlay->Lock(2);
    EXPECT_EQ(line.collector->frames.take(1).at(0).bytes, inkedFrame(0, 16, 8));
}

TEST_F(OverlayBitmap, TheFormatClassAndTheOverlaySubtypeDecideWhatIsAccepted) {
    sOverlayLine line;
    const auto accepted = [&] {
        std::wstring names;
        for (const wchar_t* name : {L"RGB32", L"RGB24", L"RGB565", L"RGB555", L"RGB8", L"Y8", L"UYNV"}) {
            if (line.accepts(videoType(findColourFormatByName(name)->subtype, 4, 4))) {
                names += name + std::wstring(L" ");
            }
        }
        return names;
    };
    EXPECT_EQ(accepted(), L"RGB32 RGB24 RGB565 RGB555 RGB8 Y8 ");

    const CMediaType rgb8 = videoType(MEDIASUBTYPE_RGB8, 4, 4);
    for (const size_t byte : {offsetof(RGBQUAD, rgbGreen), offsetof(RGBQUAD, rgbReserved)}) {
        EXPECT_FALSE(line.accepts(altered(rgb8, [&](CMediaType& type) {
            ++type.pbFormat[sizeof(VIDEOINFOHEADER) + 5 * sizeof(RGBQUAD) + byte];
        })));
    }
    EXPECT_FALSE(line.accepts(truncated(rgb8, 13))) << "one byte short of the palette";
    EXPECT_FALSE(line.accepts(truncated(videoType(MEDIASUBTYPE_RGB24, 4, 4), 1)));
    EXPECT_FALSE(line.accepts(asAudio(rgb8)));

    line.overlay->SetFormatClass(1);
    EXPECT_EQ(accepted(), L"RGB24 RGB8 Y8 ");
    line.overlay->SetOverlaySubtype(GUID_NULL);
    EXPECT_EQ(accepted(), L"RGB8 Y8 ");
    line.overlay->SetFormatClass(2);
    EXPECT_EQ(accepted(), L"RGB32 RGB24 RGB565 RGB555 ");
    line.overlay->SetFormatClass(3);
    line.overlay->SetOverlaySubtype(MEDIASUBTYPE_UYVY);
    EXPECT_EQ(accepted(), L"UYNV ");
}

TEST_F(OverlayBitmap, ItsSettingsAndItsConnectionCanBeReadBack) {
    sOverlayLine line;
    IOverlayBitmap& overlay = *line.overlay;
    CMediaType type;
    EXPECT_EQ(overlay.GetConnectedMediaType(&type), VFW_E_NOT_CONNECTED);
    line.connectInput({videoType(kGrey, 4, 4)});
    EXPECT_EQ(overlay.GetConnectedMediaType(&type), S_OK);
    EXPECT_EQ(type, videoType(kGrey, 4, 4));
    EXPECT_EQ(overlay.SetOverlaySubtype(kGrey), VFW_E_ALREADY_CONNECTED);

    GUID subtype{};
    uint8_t enable = 0;
    uint32_t formatClass = 0;
    overlay.SetFormatClass(7);
    overlay.GetOverlaySubtype(&subtype);
    overlay.GetEnable(&enable);
    overlay.GetFormatClass(&formatClass);
    EXPECT_EQ(std::tuple(subtype, enable, formatClass), std::tuple(MEDIASUBTYPE_RGB24, 1, 7U));
    for (const HRESULT hr : {overlay.GetOverlaySubtype(nullptr), overlay.GetEnable(nullptr),
                             overlay.GetFormatClass(nullptr), overlay.GetConnectedMediaType(nullptr)}) {
        EXPECT_EQ(hr, E_POINTER);
    }
}

}  // namespace
