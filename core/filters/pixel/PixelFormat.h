#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace filterutils {

// Little-endian, with blue in the lowest bits. Rows are packed, not padded to four bytes.
enum class ePixelFormat { Rgb32, Rgb24, Rgb565, Rgb555, Grey8 };

constexpr size_t bytesPerPixel(ePixelFormat format) {
    constexpr size_t kBytes[] = {4, 3, 2, 2, 1};
    return kBytes[static_cast<size_t>(format)];
}

// Pixel buffers may lie at any address. Each of these compiles to one move.
template <class Word>
Word loadWord(const uint8_t* from) {
    Word word;
    std::memcpy(&word, from, sizeof word);
    return word;
}

template <class Word>
void storeWord(uint8_t* to, Word word) {
    std::memcpy(to, &word, sizeof word);
}

// A colour is an RGB32 pixel as a number. The packers cut off the low bits of each component.
constexpr uint32_t kColourBits = 0x00FF'FFFF;

constexpr uint16_t packRgb565(uint32_t colour) {
    return (colour >> 8 & 0xF800) | (colour >> 5 & 0x07E0) | (colour >> 3 & 0x001F);
}

constexpr uint16_t packRgb555(uint32_t colour) {
    return (colour >> 9 & 0x7C00) | (colour >> 6 & 0x03E0) | (colour >> 3 & 0x001F);
}

}  // namespace filterutils
