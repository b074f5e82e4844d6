#pragma once

#include <cstdint>

// Which conversion routines may be used: 0 plain code, 1 MMX, 2 SSE, 3 and above SSE2. Any thread may call.
namespace filterutils {

inline constexpr uint32_t kUnlimitedLevel = 65535;

uint32_t getCpuLevel();

// The user's cap, read from the registry at each call; kUnlimitedLevel when there is none.
uint32_t readOptimisationLevel();

// The smaller of the two, as of the last refresh. The first is made while the library loads.
uint32_t getOptimisationLevel();
void refreshOptimisationLevel();

}  // namespace filterutils
