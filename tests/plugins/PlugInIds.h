#pragma once

#include "vnbase/api/Guid.h"

// The class for which the plug-in that raises outscores everyone, and raises.
inline constexpr GUID kPlugInRaisesClass = vnbase::guid("{3F0C64B2-8E1D-4C55-A9B7-21D6E04F7A13}");

// The camera-settings item of the plug-in that registers one.
inline constexpr GUID kPlugInItem = vnbase::guid("{3F0C64B3-8E1D-4C55-A9B7-21D6E04F7A13}");
