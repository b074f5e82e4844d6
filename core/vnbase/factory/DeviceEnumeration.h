#pragma once

#include <functional>

#include "vnbase/error/Errors.h"

namespace vnbase {

// Where a factory reports that the system device enumerator, or its list of a category, can't be had.
struct sEnumeratorSites {
    sErrorSite noEnumerator;
    sErrorSite noCategory;
};

// Hands `visit` each moniker of one of the system's device categories; false when it stopped the walk.
bool enumerateDeviceCategory(const GUID& category, const sEnumeratorSites& sites,
                             const std::function<bool(IMoniker*)>& visit);

}  // namespace vnbase
