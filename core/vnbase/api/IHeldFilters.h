#pragma once

#include "vnbase/api/Guid.h"

namespace vnbase {

struct IDShowFilter;

// Offered by the library's sinks of every module, so that a sink can refuse a front filter that would hold
// it: a sink in its own chain would build itself without end and never be freed.
struct IHeldFilters : IUnknown {
    // The index-th of the filters that this one holds or puts into its chain at its next build (front filter,
    // codec, members), from 0; null past the last. Called on the caller's thread.
    virtual IDShowFilter* getHeldFilter(uint32_t index) = 0;
};

}  // namespace vnbase

VN_DECLARE_IID(vnbase::IHeldFilters, "{B465BDF6-8E89-45B6-BEAE-AFBC524D1747}")
