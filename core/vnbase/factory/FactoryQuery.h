#pragma once

#include "vnbase/api/IDShowFactory.h"
#include "vnbase/api/IDShowFilter.h"
#include "vnbase/api/ObjectIds.h"
#include "win32/ComPtr.h"

namespace vnbase {

// The query over the tree that getModuleObject belongs to.
IDShowFactoryQuery& getFactoryQuery();

// The filter of that category and class; null when no factory makes one.
tComPtr<IDShowFilter> createInProcessFilter(const GUID& category, const GUID& clsid);

}  // namespace vnbase
