#pragma once

#include "filters/pixel/PixelFormat.h"

namespace filterutils {

// Converts a frame between buffers that do not overlap. A negative height turns the picture over.
using tConverter = void (*)(const uint8_t* source, uint8_t* destination, uint32_t width, int32_t height);

// Null when `from` is grey.
tConverter rgbConverter(ePixelFormat from, ePixelFormat to);

}  // namespace filterutils
