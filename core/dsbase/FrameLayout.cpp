/*
 * Turns the format block of an RGB media type into byte offsets, so that a picture can be moved
 * between buffers whose lines lie differently. A type must pass rgbHeaderOf before frameLayoutOf
 * does any arithmetic on it. isOtherLayout compares two of the resulting layouts, and copyPicture
 * walks two of them in step, from the top line of the picture down.
 */
#include "dsbase/FrameLayout.h"

#include <dvdmedia.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

const BITMAPINFOHEADER* rgbHeaderOf(const AM_MEDIA_TYPE& type) {
    size_t offset = 0;
    if (type.formattype == FORMAT_VideoInfo) {
        offset = offsetof(VIDEOINFOHEADER, bmiHeader);
    } else if (type.formattype == FORMAT_VideoInfo2) {
        offset = offsetof(VIDEOINFOHEADER2, bmiHeader);
    } else {
        return nullptr;
    }
    // A shorter block would let the header, or the rectangles in front of it, be read past its
    // end.
    if (!type.pbFormat || type.cbFormat < offset + sizeof(BITMAPINFOHEADER)) {
        return nullptr;
    }
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(type.pbFormat + offset);
    const bool rgb = header->biCompression == BI_RGB || header->biCompression == BI_BITFIELDS;
    // Offsets are counted in whole bytes per pixel, so 8, 16, 24 or 32 bits pass and 1 or 4 bits
    // do not.
    return rgb && header->biBitCount % 8 == 0 && header->biBitCount > 0 ? header : nullptr;
}

}  // namespace

std::optional<sFrameLayout> frameLayoutOf(const AM_MEDIA_TYPE& type) {
    const BITMAPINFOHEADER* header = rgbHeaderOf(type);
    if (!header) {
        return std::nullopt;
    }
    // Both kinds of video-info block begin with the source and the target rectangle.
    const RECT target = reinterpret_cast<const RECT*>(type.pbFormat)[1];
    const LONG width = std::labs(header->biWidth);
    const LONG height = std::labs(header->biHeight);
    const bool whole = IsRectEmpty(&target);
    if (!whole && (target.left < 0 || target.top < 0 || target.right > width || target.bottom > height)) {
        return std::nullopt;
    }
    const size_t pixel = header->biBitCount / 8;
    const size_t top = whole ? 0 : target.top;
    sFrameLayout layout;
    layout.stride = width * pixel;
    layout.lines = whole ? height : target.bottom - target.top;
    layout.lineLength = (whole ? width : target.right - target.left) * pixel;
    layout.topDown = header->biHeight < 0;
    // Bottom-up, 640x480 at 4 bytes a pixel has a stride of 2560 and its top line at 479 * 2560 =
    // 1226240; lineAt then steps back to 0.
    layout.topLine =
        (layout.topDown ? top : height - 1 - top) * layout.stride + (whole ? 0 : target.left * pixel);
    return layout;
}

bool isOtherLayout(const AM_MEDIA_TYPE& type, const AM_MEDIA_TYPE& of) {
    const auto mine = frameLayoutOf(type);
    const auto theirs = frameLayoutOf(of);
    return mine && theirs && type.majortype == of.majortype && type.subtype == of.subtype &&
           rgbHeaderOf(type)->biBitCount == rgbHeaderOf(of)->biBitCount &&
           mine->lineLength == theirs->lineLength && mine->lines == theirs->lines &&
           (mine->stride != theirs->stride || mine->topLine != theirs->topLine ||
            mine->topDown != theirs->topDown);
}

bool copyPicture(std::span<const BYTE> from, const sFrameLayout& source, std::span<BYTE> to,
                 const sFrameLayout& target) {
    // Both extents are checked before the first memcpy, so a refusal leaves the target untouched.
    if (source.lines != target.lines || source.lineLength != target.lineLength ||
        source.extent() > from.size() || target.extent() > to.size()) {
        return false;
    }
    for (size_t y = 0; y < source.lines; ++y) {
        std::memcpy(&to[target.lineAt(y)], &from[source.lineAt(y)], source.lineLength);
    }
    return true;
}
