#pragma once

#include <cstddef>
#include <cstdint>

// Copies for whole frames, which should not push other data out of the cache. The areas must not overlap.
namespace filterutils {

void fastCopy(uint8_t* destination, const uint8_t* source, size_t size);

// Copies the lines in reverse order. `lineLength` must not be 0.
void flipCopy(uint8_t* destination, const uint8_t* source, size_t size, size_t lineLength);

}  // namespace filterutils
