#include "filters/OptimisationLevel.h"

#include <cpuid.h>

#include <algorithm>
#include <atomic>

#include "filters/FilterSupport.h"

namespace filterutils {
namespace {

uint32_t detectCpuLevel() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    __get_cpuid_count(1, 0, &eax, &ebx, &ecx, &edx);
    return (edx & bit_SSE2) ? 3 : (edx & bit_SSE) ? 2 : (edx & bit_MMX) ? 1 : 0;
}

std::atomic<uint32_t> optimisationLevel = 0;

bool initOptimisationLevel() {
    refreshOptimisationLevel();
    return true;
}

[[maybe_unused]] const bool initialised = initOptimisationLevel();

}  // namespace

uint32_t getCpuLevel() {
    static const uint32_t level = detectCpuLevel();
    return level;
}

uint32_t readOptimisationLevel() {
    return readFilterSetting(L"OptimisationLevel").value_or(kUnlimitedLevel);
}

uint32_t getOptimisationLevel() {
    return optimisationLevel;
}

void refreshOptimisationLevel() {
    // Compared with sign: a cap with the top bit set is kept, and acts as any level above 3 does.
    optimisationLevel = std::min<int32_t>(readOptimisationLevel(), getCpuLevel());
}

}  // namespace filterutils
