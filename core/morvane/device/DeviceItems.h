#pragma once

#include "vnbase/api/IVCDProperty.h"

// The items "Trigger", "VCR Compatibility" and "Signal Detected". Each is a group of its own.

void registerDeviceItems(vnbase::IVCDCategoryIDMap* map);

// Raises what the device's getVideoControl raises.
bool createDeviceItem(const GUID& group, vnbase::IDShowFilter* device, Morvane::IVCDPropertyItems* items);
