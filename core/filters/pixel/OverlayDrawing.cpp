#include "filters/pixel/OverlayDrawing.h"

#include <algorithm>
#include <array>

// Everything here selects with masks: a branch would be mispredicted at each edge in the overlay.
namespace filterutils {
namespace {

// The top byte stays, so a key that has one matches no 24-bit colour.
uint32_t colourOfKey(uint32_t key) {
    return (key & 0xFF00'FF00) | (key & 0xFF) << 16 | (key >> 16 & 0xFF);
}

template <class Word>
Word maskIf(bool condition) {
    return -static_cast<Word>(condition);
}

template <class Word>
void blend(uint8_t* frame, Word overlay, Word transparent) {
    storeWord<Word>(frame, (loadWord<Word>(frame) & transparent) | (overlay & ~transparent));
}

template <class Word, Word comparedBits = static_cast<Word>(~0U)>
void drawWords(uint8_t* frame, const uint8_t* overlay, size_t count, Word key) {
    for (size_t i = 0; i < count; ++i) {
        const Word pixel = loadWord<Word>(overlay + i * sizeof(Word));
        blend(frame + i * sizeof(Word), pixel, maskIf<Word>((pixel & comparedBits) == key));
    }
}

constexpr size_t kRgb24Piece = 3 * 256;

constexpr auto kPixelStarts = [] {
    std::array<uint8_t, kRgb24Piece> masks{};
    for (size_t i = 0; i < masks.size(); i += 3) {
        masks[i] = 0xFF;
    }
    return masks;
}();

// Treats all bytes alike, which the optimiser can vectorise: it looks for the key at every offset and keeps
// the finds at which a pixel starts. A byte is transparent when there is a find at it or at one of the two
// before.
void drawRgb24(uint8_t* frame, const uint8_t* overlay, size_t count, uint32_t key) {
    const uint8_t blue = key;
    const uint8_t green = key >> 8;
    const uint8_t red = key >> 16;
    const uint8_t canMatch = maskIf<uint8_t>(key <= kColourBits);
    uint8_t finds[2 + kRgb24Piece] = {};
    for (size_t left = 3 * count; left > 0;) {
        const size_t size = std::min(kRgb24Piece, left);
        for (size_t i = 0; i < size - 2; ++i) {
            finds[2 + i] = kPixelStarts[i] & canMatch & maskIf<uint8_t>(overlay[i] == blue) &
                           maskIf<uint8_t>(overlay[i + 1] == green) & maskIf<uint8_t>(overlay[i + 2] == red);
        }
        for (size_t i = 0; i < size; ++i) {
            blend<uint8_t>(frame + i, overlay[i], finds[i] | finds[i + 1] | finds[i + 2]);
        }
        frame += size;
        overlay += size;
        left -= size;
    }
}

}  // namespace

void drawOverlay(ePixelFormat format, uint8_t* frame, const uint8_t* overlay, size_t size, uint32_t key) {
    const size_t count = size / bytesPerPixel(format);
    const uint32_t colour = colourOfKey(key);
    switch (format) {
        case ePixelFormat::Rgb32:
            return drawWords<uint32_t, kColourBits>(frame, overlay, count, colour);
        case ePixelFormat::Rgb24:
            return drawRgb24(frame, overlay, count, colour);
        case ePixelFormat::Rgb565:
            return drawWords(frame, overlay, count, packRgb565(colour));
        case ePixelFormat::Rgb555:
            return drawWords(frame, overlay, count, packRgb555(colour));
        case ePixelFormat::Grey8:
            return drawWords(frame, overlay, count, static_cast<uint8_t>(key));
    }
}

}  // namespace filterutils
