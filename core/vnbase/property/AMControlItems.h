#pragma once

#include "vnbase/api/IVCDProperty.h"

// The items for the properties of IAMVideoProcAmp and IAMCameraControl. Each is a group of its own.
namespace vnbase {

void registerVideoProcAmpItems(IVCDCategoryIDMap* map);
void registerCameraControlItems(IVCDCategoryIDMap* map);

bool createVideoProcAmpItem(const GUID& group, IDShowFilter* device, Morvane::IVCDPropertyItems* items);
bool createCameraControlItem(const GUID& group, IDShowFilter* device, Morvane::IVCDPropertyItems* items);

}  // namespace vnbase
