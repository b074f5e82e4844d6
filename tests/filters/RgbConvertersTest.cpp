#include <algorithm>
#include <random>

#include "tests/filters/FilterLine.h"
#include "tests/support/GuardedBuffer.h"

using namespace vnbase;

namespace {

enum eFormat { Rgb32, Rgb24, Rgb565, Rgb555, Rgb8 };
const GUID kSubtypes[] = {MEDIASUBTYPE_RGB32, MEDIASUBTYPE_RGB24, MEDIASUBTYPE_RGB565, MEDIASUBTYPE_RGB555,
                          MEDIASUBTYPE_RGB8};
constexpr size_t kSizes[] = {4, 3, 2, 2, 1};

// The plain formulas. `old` is what the destination held.
uint32_t expectedPixel(eFormat from, eFormat to, uint32_t p, uint32_t old) {
    if (from == to) {
        return p;
    }
    const uint32_t red = from == Rgb565   ? (p >> 11 & 31) << 3
                         : from == Rgb555 ? (p >> 10 & 31) << 3
                                          : p >> 16 & 255;
    const uint32_t green = from == Rgb565   ? (p >> 5 & 63) << 2
                           : from == Rgb555 ? (p >> 5 & 31) << 3
                                            : p >> 8 & 255;
    const uint32_t blue = from >= Rgb565 ? (p & 31) << 3 : p & 255;
    if (to == Rgb565) {
        return (red >> 3) << 11 | (green >> 2) << 5 | blue >> 3;
    }
    if (to == Rgb555) {
        return (from == Rgb565 ? old & 0x8000 : 0) | (red >> 3) << 10 | (green >> 3) << 5 | blue >> 3;
    }
    if (to == Rgb8) {
        const volatile float products[] = {red * 0.299f, green * 0.587f, blue * 0.114f};
        const volatile float redAndGreen = products[0] + products[1];
        return static_cast<uint32_t>(std::clamp(redAndGreen + products[2], 0.0f, 255.0f));
    }
    return (to == Rgb32 ? 0xFF000000 : 0) | red << 16 | green << 8 | blue;
}

uint32_t pixelAt(const BYTE* pixels, size_t index, eFormat format) {
    uint32_t pixel = 0;
    for (size_t i = 0; i < kSizes[format]; ++i) {
        pixel |= uint32_t{pixels[index * kSizes[format] + i]} << 8 * i;
    }
    return pixel;
}

tComPtr<IBasicVideoTransformFilter> createConverter() {
    return innerInterface<IBasicVideoTransformFilter>(
        rig::create(CATEGORY_ColourSpaceConverter, CLSID_DShowCSCFilter));
}

testing::AssertionResult converts(IBasicVideoTransformFilter& converter, eFormat from, eFormat to,
                                  const BYTE* source, std::span<BYTE> destination, uint32_t width,
                                  int32_t height) {
    const std::vector<BYTE> old(destination.begin(), destination.end());
    converter.Transform(kSubtypes[from], kSubtypes[to], source, destination.data(), width, height, 0);
    const size_t lines = std::abs(height);
    for (size_t y = 0; y < lines; ++y) {
        for (size_t x = 0; x < width; ++x) {
            const size_t target = (height < 0 ? lines - 1 - y : y) * width + x;
            const uint32_t pixel = pixelAt(source, y * width + x, from);
            const uint32_t result = pixelAt(destination.data(), target, to);
            if (result != expectedPixel(from, to, pixel, pixelAt(old.data(), target, to))) {
                return testing::AssertionFailure()
                       << from << " to " << to << ", " << width << " x " << height << ": " << pixel << " at "
                       << x << ", " << y << " became " << result;
            }
        }
    }
    return testing::AssertionSuccess();
}

class RgbConverters : public CLibraryTest {
protected:
    void scramble(std::span<BYTE> bytes) { std::ranges::generate(bytes, std::ref(random_)); }

private:
    std::minstd_rand random_;
};

TEST_F(RgbConverters, EveryColourOfEverySourceFollowsTheFormulas) {
    const auto converter = createConverter();
    constexpr uint32_t kSide = 256;
    for (const eFormat from : {Rgb32, Rgb24, Rgb565, Rgb555}) {
        std::vector<BYTE> source(kSide * kSide * kSizes[from]);
        std::vector<BYTE> destination(kSide * kSide * 4);
        scramble(source);  // for the fourth byte of RGB32
        scramble(destination);
        for (uint32_t red = 0; red < (from <= Rgb24 ? 256 : 1); ++red) {
            for (uint32_t low = 0; low < kSide * kSide; ++low) {
                const uint32_t pixel = red << 16 | low;
                std::memcpy(&source[low * kSizes[from]], &pixel, std::min<size_t>(kSizes[from], 3));
            }
            for (const eFormat to : {Rgb32, Rgb24, Rgb565, Rgb555, Rgb8}) {
                ASSERT_TRUE(converts(*converter, from, to, source.data(), destination, kSide, kSide));
            }
        }
    }
}

// The widths lie around the lengths of the inner loops and of the copy's blocks. Buffers that end at a guard
// start at all alignments.
TEST_F(RgbConverters, FramesOfAnyShapeAreConvertedEitherWayUpWithinTheirBuffers) {
    using enum CGuardedBuffer::eGuard;
    const auto converter = createConverter();
    for (const eFormat from : {Rgb32, Rgb24, Rgb565, Rgb555}) {
        for (const eFormat to : {Rgb32, Rgb24, Rgb565, Rgb555, Rgb8}) {
            for (const uint32_t width : {1, 2, 3, 7, 8, 9, 16, 17, 33, 255, 256, 257, 1024, 2051, 4099}) {
                for (const int32_t height : {1, 3, -1, -2, -3}) {
                    for (const auto& [sourceGuard, destinationGuard] :
                         {std::pair(Behind, Behind), {Behind, InFront}, {InFront, Behind}}) {
                        const size_t pixels = width * std::abs(height);
                        const CGuardedBuffer source(pixels * kSizes[from], sourceGuard);
                        const CGuardedBuffer destination(pixels * kSizes[to], destinationGuard);
                        scramble(source.bytes());
                        scramble(destination.bytes());
                        ASSERT_TRUE(converts(*converter, from, to, source.data(), destination.bytes(), width,
                                             height));
                    }
                }
            }
        }
    }
}

TEST_F(RgbConverters, TheServiceSaysWhatItCanDoAndTouchesNothingWhenItCannot) {
    const auto converter = createConverter();
    const GUID rgb24 = MEDIASUBTYPE_RGB24;
    EXPECT_EQ(converter->CanTransform(rgb24, GUID_NULL, 3, -5, 0), S_OK);
    EXPECT_EQ(converter->CanTransform(rgb24, MEDIASUBTYPE_RGB8, 3, -5, 0xFFFFFFFF), S_OK);
    EXPECT_EQ(converter->CanTransform(rgb24, kSubtypeY800, 4, 4, 3), VFW_E_TYPE_NOT_ACCEPTED);
    EXPECT_EQ(converter->CanTransform(MEDIASUBTYPE_RGB8, GUID_NULL, 4, 4, 3), VFW_E_TYPE_NOT_ACCEPTED);

    uint32_t count = 0;
    tTaskMem<GUID> list;
    ASSERT_EQ(converter->GetOutputSubtypes(MEDIASUBTYPE_RGB565, 3, -5, 0, &count, list.put()), S_OK);
    EXPECT_TRUE(std::ranges::equal(std::span(list.get(), count), kSubtypes));
    EXPECT_EQ(converter->GetOutputSubtypes(MEDIASUBTYPE_YUY2, 4, 4, 0, &count, list.put()),
              VFW_E_TYPE_NOT_ACCEPTED);
    EXPECT_EQ(converter->GetOutputSubtypes(rgb24, 4, 4, 0, nullptr, list.put()), E_POINTER);
    EXPECT_EQ(converter->GetOutputSubtypes(rgb24, 4, 4, 0, &count, nullptr), E_POINTER);

    const CGuardedBuffer nothing(0);
    BYTE* const untouchable = nothing.data();
    EXPECT_EQ(converter->Transform(rgb24, rgb24, untouchable, untouchable, 0, -1, 0), S_FALSE);
    EXPECT_EQ(converter->Transform(rgb24, rgb24, untouchable, untouchable, 1, 0, 0), S_FALSE);
    EXPECT_EQ(converter->Transform(rgb24, GUID_NULL, untouchable, untouchable, 1, 1, 0), E_FAIL);
    EXPECT_EQ(converter->Transform(rgb24, rgb24, nullptr, untouchable, 1, 1, 0), E_POINTER);
    EXPECT_EQ(converter->Transform(rgb24, rgb24, untouchable, nullptr, 1, 1, 0), E_POINTER);
}

}  // namespace
