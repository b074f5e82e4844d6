/*
 * Compile-time GUIDs that name a device's settings on two levels: an item ID says which setting is
 * meant, an element ID which part of it. The element IDs are not tied to one item, so a part is
 * identified only by both together.
 */
#pragma once

#include "vnbase/api/Guid.h"

// The IDs of a device's settings. Saved texts hold them, so they never change.
namespace vnbase {

// The first field is 284C0E06 plus the setting's number in DirectShow's VideoProcAmpProperty: Gain
// is 9, which gives 284C0E0F.
inline constexpr GUID kItemBrightness = guid("{284C0E06-010B-45BF-8291-09D90A459B28}");
inline constexpr GUID kItemContrast = guid("{284C0E07-010B-45BF-8291-09D90A459B28}");
inline constexpr GUID kItemHue = guid("{284C0E08-010B-45BF-8291-09D90A459B28}");
inline constexpr GUID kItemSaturation = guid("{284C0E09-010B-45BF-8291-09D90A459B28}");
inline constexpr GUID kItemSharpness = guid("{284C0E0A-010B-45BF-8291-09D90A459B28}");
inline constexpr GUID kItemGamma = guid("{284C0E0B-010B-45BF-8291-09D90A459B28}");
inline constexpr GUID kItemColorEnable = guid("{284C0E0C-010B-45BF-8291-09D90A459B28}");
inline constexpr GUID kItemWhiteBalance = guid("{284C0E0D-010B-45BF-8291-09D90A459B28}");
inline constexpr GUID kItemBacklightCompensation = guid("{284C0E0E-010B-45BF-8291-09D90A459B28}");
inline constexpr GUID kItemGain = guid("{284C0E0F-010B-45BF-8291-09D90A459B28}");

// Likewise 90D5702A plus the number in CameraControlProperty, counted in hexadecimal: Focus is 6,
// which gives 90D57030.
inline constexpr GUID kItemPan = guid("{90D5702A-E43B-4366-AAEB-7A7A10B448B4}");
inline constexpr GUID kItemTilt = guid("{90D5702B-E43B-4366-AAEB-7A7A10B448B4}");
inline constexpr GUID kItemRoll = guid("{90D5702C-E43B-4366-AAEB-7A7A10B448B4}");
inline constexpr GUID kItemZoom = guid("{90D5702D-E43B-4366-AAEB-7A7A10B448B4}");
inline constexpr GUID kItemExposure = guid("{90D5702E-E43B-4366-AAEB-7A7A10B448B4}");
inline constexpr GUID kItemIris = guid("{90D5702F-E43B-4366-AAEB-7A7A10B448B4}");
inline constexpr GUID kItemFocus = guid("{90D57030-E43B-4366-AAEB-7A7A10B448B4}");

// These three continue the count after Focus but have no counterpart in CameraControlProperty, so
// the sum above must not be applied past 6.
inline constexpr GUID kItemTrigger = guid("{90D57031-E43B-4366-AAEB-7A7A10B448B4}");
inline constexpr GUID kItemVCRCompatibility = guid("{90D57032-E43B-4366-AAEB-7A7A10B448B4}");
inline constexpr GUID kItemSignalDetected = guid("{90D57033-E43B-4366-AAEB-7A7A10B448B4}");

// The element "Value", and the elements "Enable" and "Signal" of the last three items.
inline constexpr GUID kElementValue = guid("{B57D3000-0AC6-4819-A609-272A33140ACA}");
// Differs from kElementValue in a single digit of the first field.
inline constexpr GUID kElementAuto = guid("{B57D3001-0AC6-4819-A609-272A33140ACA}");

}  // namespace vnbase
