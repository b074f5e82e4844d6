/*
 * Runs small RGB frames through the colour space filter and compares what reaches the sink with
 * bytes that asRgb24 works out from the camera's own pattern. The tests build a CFilterLine, fix
 * the types on its sides and let the camera deliver numbered frames. They cover plain conversion,
 * a type change while running, the types taken and offered, samples of a wrong length, and types
 * that connect but cannot be converted.
 */
#include "tests/filters/FilterLine.h"
#include "vnbase/media/VideoMediaTypes.h"

using namespace vnbase;
using namespace rig;

namespace {

using DShowCSCFilter = CLibraryTest;

constexpr int kWidth = 5;
constexpr int kHeight = 3;

CMediaType rgb32(int height = kHeight) {
    return videoType(MEDIASUBTYPE_RGB32, kWidth, height);
}

CMediaType rgb24(int height = kHeight) {
    return videoType(MEDIASUBTYPE_RGB24, kWidth, height);
}

// The camera's frame of that number, cut down to three bytes a pixel.
std::vector<BYTE> asRgb24(uint32_t number, size_t pixelSize, bool flipped) {
    // Rows lie end to end without padding: five RGB24 pixels take 15 bytes, not 16.
    const auto frame = frameBytes(number, kWidth * kHeight * pixelSize);
    std::vector<BYTE> result;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // When flipped, output row 0 comes from input row 2, which for four-byte pixels starts
            // at byte (2 * 5 + 0) * 4 = 40.
            const BYTE* pixel = &frame[((flipped ? kHeight - 1 - y : y) * kWidth + x) * pixelSize];
            result.insert(result.end(), pixel, pixel + 3);
        }
    }
    return result;
}

// With the part of the buffer that the picture is to fill; an empty rectangle stands for all of it.
CMediaType targeting(const CMediaType& type, RECT target) {
    return altered(type, [&](CMediaType& copy) {
        reinterpret_cast<VIDEOINFOHEADER*>(copy.pbFormat)->rcTarget = target;
    });
}

TEST_F(DShowCSCFilter, FramesAreConvertedAndTurnedOverWhenTheHeightsDifferInSign) {
    for (const int in : {kHeight, -kHeight}) {
        for (const int out : {kHeight, -kHeight}) {
            SCOPED_TRACE(testing::Message() << in << " to " << out);
            CFilterLine line(CLSID_DShowCSCFilter);
            line.start({rgb32(in)}, rgb24(out));
            line.camera.capture(2);
            const auto frames = line.collector->frames.take();
            ASSERT_EQ(frames.size(), 2U);
            for (const uint32_t i : {0, 1}) {
                EXPECT_EQ(frames[i].bytes, asRgb24(i, 4, in != out));
                EXPECT_EQ(frames[i].start, i * kFrameDuration);
                EXPECT_EQ(frames[i].discontinuity, i == 0);
            }
        }
    }
}

TEST_F(DShowCSCFilter, ATypeChangeInMidStreamIsFollowed) {
    CFilterLine line(CLSID_DShowCSCFilter);
    line.start({rgb32()}, rgb24());
    EXPECT_EQ(line.nextFrame(), asRgb24(0, 4, false));
    // The output stays as connected, so from here on the filter must read three bytes a pixel
    // instead of four and turn the rows over.
    line.camera.changeFormat(rgb24(-kHeight));
    EXPECT_EQ(line.nextFrame(), asRgb24(1, 3, true));
}

TEST_F(DShowCSCFilter, ItTakesWholeRgbTypesAndOffersFiveOfTheSameSize) {
    CFilterLine line(CLSID_DShowCSCFilter);
    CMediaType secondKind;
    makeVideoMediaType(secondKind, MEDIASUBTYPE_RGB565, kWidth, -kHeight, 333'333, true);
    EXPECT_FALSE(line.accepts(videoType(MEDIASUBTYPE_YUY2, 4, 4)));
    EXPECT_FALSE(line.accepts(asAudio(rgb24())));
    EXPECT_FALSE(line.accepts(truncated(rgb24(), 1)));
    EXPECT_FALSE(
        line.accepts(altered(rgb24(), [](CMediaType& type) { type.formattype = FORMAT_MPEGVideo; })));

    line.connectInput({secondKind});
    std::vector<CMediaType> expected;
    for (const GUID& subtype : {MEDIASUBTYPE_RGB32, MEDIASUBTYPE_RGB24, MEDIASUBTYPE_RGB565,
                                MEDIASUBTYPE_RGB555, MEDIASUBTYPE_RGB8}) {
        // Size, sign of the height and the 333'333 all come from the connected input. The order of
        // the subtypes counts too, because the two vectors are compared whole.
        expected.push_back(videoType(subtype, kWidth, -kHeight, 333'333));
    }
    EXPECT_EQ(offeredTypes(*line.output()), expected);
    // Another size, a subtype that is not offered, a short format block, and targets that begin
    // one column in or end one column early.
    for (const CMediaType& refused :
         {videoType(MEDIASUBTYPE_RGB24, kWidth + 1, kHeight), rgb24(kHeight + 1),
          videoType(kSubtypeY800, kWidth, kHeight), truncated(rgb24(), 1),
          targeting(rgb24(), {1, 0, kWidth, kHeight}), targeting(rgb24(), {0, 0, kWidth - 1, kHeight})}) {
        EXPECT_EQ(line.output()->QueryAccept(&refused), S_FALSE);
    }
    for (const CMediaType& accepted :
         {targeting(rgb24(-kHeight), {0, 0, kWidth, kHeight}), targeting(rgb24(), {2, 2, 2, 2})}) {
        EXPECT_EQ(line.output()->QueryAccept(&accepted), S_OK);
    }
}

TEST_F(DShowCSCFilter, ASampleThatDoesNotHoldTheWholePictureIsSkipped) {
    // The buffers are a little longer than the picture, so that the two limits differ.
    constexpr LONG kPicture = kWidth * kHeight * 4;
    // That is 60 bytes of picture in a buffer of 68: a length of 60 or 68 is converted, 59 or 69
    // is not.
    constexpr LONG kBuffer = kPicture + 8;
    const struct {
        LONG length;
        bool converted;
    } cases[] = {
        {0, false},           {kPicture / 2, false}, {kPicture - 1, false}, {-1, false},
        {kBuffer + 1, false}, {kPicture, true},      {kBuffer, true},
    };
    for (const auto& [length, converted] : cases) {
        SCOPED_TRACE(testing::Message() << "length " << length);
        CFilterLine line(CLSID_DShowCSCFilter);
        // Only frame 1 gets the length under test, so frames 0 and 2 show that the stream goes on
        // around it.
        line.camera.length = [length](uint32_t number, LONG size) { return number == 1 ? length : size; };
        line.start({withSampleSize(rgb32(), kBuffer)}, rgb24());
        // A skipped sample is no failure to the camera.
        EXPECT_TRUE(line.camera.capture(3));
        std::vector<uint32_t> numbers;
        for (const sFrame& frame : line.collector->frames.take()) {
            // The sink does not see which frames were skipped, so the number is worked out from
            // the start time: 2 * kFrameDuration is frame 2.
            const auto number = static_cast<uint32_t>(frame.start.value_or(0) / kFrameDuration);
            numbers.push_back(number);
            EXPECT_EQ(frame.bytes, asRgb24(number, 4, false)) << "frame " << number;
            // The frame after a gap says so.
            EXPECT_EQ(frame.discontinuity, number == 0 || (number == 2 && !converted)) << "frame " << number;
        }
        const std::vector<uint32_t> expected =
            converted ? std::vector<uint32_t>{0, 1, 2} : std::vector<uint32_t>{0, 2};
        EXPECT_EQ(numbers, expected);
    }
}

TEST_F(DShowCSCFilter, AFrameThatCannotBeConvertedEndsTheStreamUndelivered) {
    // The lines connect and start with these types, and the failure comes with the first frame: 59
    // bytes cannot hold the 60 of the input picture, and an output buffer one byte short cannot
    // take the result.
    const struct {
        CMediaType in;
        CMediaType out;
        HRESULT reason;
    } cases[] = {
        {withSampleSize(rgb32(), rgb32().lSampleSize - 1), rgb24(), VFW_E_BUFFER_UNDERFLOW},
        {rgb32(), withSampleSize(rgb24(), rgb24().lSampleSize - 1), VFW_E_BUFFER_OVERFLOW},
        // The type checks read a null subtype as "any", but no routine makes that.
        {rgb32(), altered(rgb24(), [](CMediaType& type) { type.subtype = GUID_NULL; }), E_FAIL},
    };
    for (const auto& [in, out, reason] : cases) {
        CFilterLine line(CLSID_DShowCSCFilter);
        line.start({in}, out);
        EXPECT_TRUE(line.abortsWith(reason)) << reason;
    }
}

}  // namespace
