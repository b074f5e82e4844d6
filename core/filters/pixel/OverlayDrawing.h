#pragma once

#include "filters/pixel/PixelFormat.h"

namespace filterutils {

// Copies each whole pixel among the first `size` bytes of `overlay` into `frame`, unless it has the key
// colour. The key is a COLORREF, with red in its lowest byte; that byte alone is the key for grey.
void drawOverlay(ePixelFormat format, uint8_t* frame, const uint8_t* overlay, size_t size, uint32_t key);

}  // namespace filterutils
