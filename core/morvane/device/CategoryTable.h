#pragma once

#include "vnbase/property/VCDCategoryIDMap.h"

namespace morvane_dll {

// A new map that knows all of the library's own items, with one reference for the caller.
[[nodiscard]] vnbase::CVCDCategoryIDMap* createVCDCategoryIDMap();

}  // namespace morvane_dll
