#pragma once

#include <optional>
#include <span>

#include "dsbase/MediaType.h"

// Where the lines of an uncompressed RGB frame lie in its buffer: lines of |biWidth| pixels without padding,
// top-down when biHeight is negative, and the picture in the target rectangle unless that is empty. Renderers
// propose such layouts for their surfaces: a wider stride, top-down lines, or a picture inside a larger one.
struct sFrameLayout {
    size_t lineLength = 0;  // the bytes of picture in one line
    size_t lines = 0;
    size_t stride = 0;
    size_t topLine = 0;  // where the top line of the picture begins
    bool topDown = false;

    // Where line `y`, counted from the top of the picture, begins.
    size_t lineAt(size_t y) const noexcept { return topDown ? topLine + y * stride : topLine - y * stride; }
    // The bytes that a buffer needs to hold the picture.
    size_t extent() const noexcept { return lines == 0 ? 0 : lineAt(topDown ? lines - 1 : 0) + lineLength; }
};

// Null for a type that is no such frame, or whose target rectangle lies outside it.
std::optional<sFrameLayout> frameLayoutOf(const AM_MEDIA_TYPE& type);

// Whether `type` holds the picture of `of` (the same major type, subtype, pixel size and picture size) in
// another layout.
bool isOtherLayout(const AM_MEDIA_TYPE& type, const AM_MEDIA_TYPE& of);

// Copies the picture line by line; false, and nothing copied, when a buffer is too small for its layout.
bool copyPicture(std::span<const BYTE> from, const sFrameLayout& source, std::span<BYTE> to,
                 const sFrameLayout& target);
