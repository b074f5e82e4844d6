#pragma once

#include "vnbase/api/IVCDProperty.h"

namespace morvane_dll {

// A new map that knows all of the library's own items, with one reference for the caller.
[[nodiscard]] vnbase::IVCDCategoryIDMap* createVCDCategoryIDMap();

}  // namespace morvane_dll
