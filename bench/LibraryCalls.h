#pragma once

#include <cstdint>

namespace bench {

// Running totals of what Morvane.dll itself has asked of the system, counted in its import table from the
// first call of libraryCalls on.
struct sLibraryCalls {
    int64_t allocations;  // from the C heap or the task allocator
    int64_t heapBlocks;   // of the C heap, not yet freed
    int64_t registryReads;
};

sLibraryCalls libraryCalls();

}  // namespace bench
