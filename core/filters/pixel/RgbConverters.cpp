#include "filters/pixel/RgbConverters.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <cstdlib>

#include "filters/pixel/FastCopy.h"

static_assert(FLT_EVAL_METHOD == 0, "grey values depend on each step being rounded to single precision");

// The loops are shaped for the optimiser: each one either moves three-byte pixels a word at a time, or does
// arithmetic on whole words, which it can vectorise. A loop that did both would stay scalar.
namespace filterutils {
namespace {

using enum ePixelFormat;

constexpr uint32_t kOpaque = ~kColourBits;

// The low bits of an unpacked component stay zero.
template <ePixelFormat format>
uint32_t loadColour(const uint8_t* pixel) {
    if constexpr (format == Rgb32) {
        return loadWord<uint32_t>(pixel);
    } else {
        const uint16_t word = loadWord<uint16_t>(pixel);
        const uint16_t red = (format == Rgb565 ? word >> 8 : word >> 7) & 0xF8;
        const uint16_t green = format == Rgb565 ? word << 5 & 0xFC00 : word << 6 & 0xF800;
        const uint16_t blue = word << 3 & 0xF8;
        return kOpaque | red << 16 | green | blue;
    }
}

// The 8-bit value of the component in the bits of `mask`, times `weight`. The shift that would unpack it is
// folded into the weight: scaling by a power of two changes no rounding.
template <uint32_t mask>
float weighted(uint32_t pixel, float weight) {
    constexpr float kScale = 256.0f / std::bit_ceil(mask);
    return static_cast<float>(static_cast<int32_t>(pixel & mask)) * (weight * kScale);
}

// White comes to exactly 255, so no colour needs clamping.
template <uint32_t red, uint32_t green, uint32_t blue>
uint8_t greyOf(uint32_t pixel) {
    const float redAndGreen = weighted<red>(pixel, 0.299f) + weighted<green>(pixel, 0.587f);
    return static_cast<int32_t>(redAndGreen + weighted<blue>(pixel, 0.114f));
}

template <ePixelFormat from, ePixelFormat to>
void convertPixel(const uint8_t* source, uint8_t* destination) {
    if constexpr (from == Rgb555 && to == Rgb565) {
        const uint16_t word = loadWord<uint16_t>(source);
        storeWord<uint16_t>(destination, (word & 0x7FE0) << 1 | (word & 0x001F));
    } else if constexpr (from == Rgb565 && to == Rgb555) {
        // This one pair leaves the destination's unused bit as it finds it.
        const uint16_t word = loadWord<uint16_t>(source);
        const uint16_t unused = loadWord<uint16_t>(destination) & 0x8000;
        storeWord<uint16_t>(destination, unused | (word >> 1 & 0x7FE0) | (word & 0x001F));
    } else if constexpr (to == Rgb32) {
        storeWord(destination, loadColour<from>(source));
    } else if constexpr (to == Rgb565) {
        storeWord(destination, packRgb565(loadColour<from>(source)));
    } else if constexpr (to == Rgb555) {
        storeWord(destination, packRgb555(loadColour<from>(source)));
    } else if constexpr (from == Rgb565) {
        *destination = greyOf<0xF800, 0x07E0, 0x001F>(loadWord<uint16_t>(source));
    } else if constexpr (from == Rgb555) {
        *destination = greyOf<0x7C00, 0x03E0, 0x001F>(loadWord<uint16_t>(source));
    } else {
        *destination = greyOf<0xFF0000, 0x00FF00, 0x0000FF>(loadWord<uint32_t>(source));
    }
}

// These two move four bytes for each three, so a group is never the end of the run.
constexpr size_t kGroup = 8;

void widenRgb24(const uint8_t* source, uint8_t* destination, size_t count) {
    for (; count > kGroup; count -= kGroup, source += 3 * kGroup, destination += 4 * kGroup) {
        // Stored in one piece: given eight stores, GCC 12 vectorises across groups and is eight times as
        // slow.
        std::array<uint32_t, kGroup> group;
        for (size_t i = 0; i < kGroup; ++i) {
            group[i] = loadWord<uint32_t>(source + 3 * i) | kOpaque;
        }
        std::memcpy(destination, group.data(), sizeof group);
    }
    for (size_t i = 0; i < count; ++i) {
        std::memcpy(destination + 4 * i, source + 3 * i, 3);
        destination[4 * i + 3] = 0xFF;
    }
}

void narrowToRgb24(const uint8_t* source, uint8_t* destination, size_t count) {
    for (; count > kGroup; count -= kGroup, source += 4 * kGroup, destination += 3 * kGroup) {
        for (size_t i = 0; i < kGroup; ++i) {
            storeWord(destination + 3 * i, loadWord<uint32_t>(source + 4 * i));
        }
    }
    for (size_t i = 0; i < count; ++i) {
        std::memcpy(destination + 3 * i, source + 4 * i, 3);
    }
}

template <ePixelFormat from, ePixelFormat to>
void convertRun(const uint8_t* source, uint8_t* destination, size_t count) {
    if constexpr (from == Rgb24 && to == Rgb32) {
        widenRgb24(source, destination, count);
    } else if constexpr (from == Rgb32 && to == Rgb24) {
        narrowToRgb24(source, destination, count);
    } else if constexpr (from == Rgb24 || to == Rgb24) {
        // By way of RGB32, in pieces that stay in the first-level cache.
        constexpr size_t kPiece = 256;
        alignas(16) uint8_t wide[kPiece * bytesPerPixel(Rgb32)];
        for (size_t done = 0; done < count; done += kPiece) {
            const size_t piece = std::min(kPiece, count - done);
            convertRun<from, Rgb32>(source + done * bytesPerPixel(from), wide, piece);
            convertRun<Rgb32, to>(wide, destination + done * bytesPerPixel(to), piece);
        }
    } else {
        for (size_t i = 0; i < count; ++i) {
            convertPixel<from, to>(source + i * bytesPerPixel(from), destination + i * bytesPerPixel(to));
        }
    }
}

template <ePixelFormat from, ePixelFormat to>
void convertFrame(const uint8_t* source, uint8_t* destination, uint32_t width, int32_t height) {
    const size_t lines = std::llabs(height);
    const size_t sourceLine = width * bytesPerPixel(from);
    if constexpr (from == to) {
        if (height >= 0) {
            fastCopy(destination, source, lines * sourceLine);
        } else if (width != 0) {
            flipCopy(destination, source, lines * sourceLine, sourceLine);
        }
    } else if (height >= 0) {
        convertRun<from, to>(source, destination, lines * width);
    } else {
        const size_t destinationLine = width * bytesPerPixel(to);
        for (size_t i = 0; i < lines; ++i) {
            convertRun<from, to>(source + i * sourceLine, destination + (lines - 1 - i) * destinationLine,
                                 width);
        }
    }
}

template <ePixelFormat from>
constexpr std::array<tConverter, 5> kConvertersFrom = {convertFrame<from, Rgb32>, convertFrame<from, Rgb24>,
                                                       convertFrame<from, Rgb565>, convertFrame<from, Rgb555>,
                                                       convertFrame<from, Grey8>};

}  // namespace

tConverter rgbConverter(ePixelFormat from, ePixelFormat to) {
    static constexpr std::array<tConverter, 5> kConverters[] = {
        kConvertersFrom<Rgb32>, kConvertersFrom<Rgb24>, kConvertersFrom<Rgb565>, kConvertersFrom<Rgb555>, {}};
    return kConverters[static_cast<size_t>(from)][static_cast<size_t>(to)];
}

}  // namespace filterutils
