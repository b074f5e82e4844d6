/*
 * Offers the picture and camera controls of a device as property items. Two tables tie an item's
 * id to its name and its property number. Registration enters each row's id in the category map
 * together with a creator; the creator, given such an id as the group, finds the row again, gets
 * the control interface from the device and adds one item if the device answers for that property.
 */
#include "vnbase/property/AMControlItems.h"

#include <span>

#include "vnbase/filter/InnerInterface.h"
#include "vnbase/property/VCDAMControlItem.h"

using namespace Morvane;

namespace vnbase {
namespace {

struct sControlRow {
    GUID id;
    const wchar_t* name;
    long property;
};

// The id is the search key and the first match wins, so it has to be unique within its table. A
// row added here is both registered and creatable without further code.
constexpr sControlRow kVideoProcAmpItems[] = {
    {kItemBrightness, L"Brightness", VideoProcAmp_Brightness},
    {kItemContrast, L"Contrast", VideoProcAmp_Contrast},
    {kItemHue, L"Hue", VideoProcAmp_Hue},
    {kItemSaturation, L"Saturation", VideoProcAmp_Saturation},
    {kItemSharpness, L"Sharpness", VideoProcAmp_Sharpness},
    {kItemGamma, L"Gamma", VideoProcAmp_Gamma},
    {kItemColorEnable, L"Color Enable", VideoProcAmp_ColorEnable},
    {kItemWhiteBalance, L"White Balance", VideoProcAmp_WhiteBalance},
    {kItemBacklightCompensation, L"Backlight Compensation", VideoProcAmp_BacklightCompensation},
    {kItemGain, L"Gain", VideoProcAmp_Gain},
};

constexpr sControlRow kCameraControlItems[] = {
    {kItemPan, L"Pan", CameraControl_Pan},
    {kItemTilt, L"Tilt", CameraControl_Tilt},
    {kItemRoll, L"Roll", CameraControl_Roll},
    {kItemZoom, L"Zoom", CameraControl_Zoom},
    {kItemExposure, L"Exposure", CameraControl_Exposure},
    {kItemIris, L"Iris", CameraControl_Iris},
    {kItemFocus, L"Focus", CameraControl_Focus},
};

// Works for both control interfaces because their Get methods take the same arguments: property,
// value and flags.
template <class I>
bool addAMControlItem(IVCDPropertyItems* items, tComPtr<I> control, long property, const std::wstring& name,
                      const GUID& id) {
    long value = 0;
    long flags = 0;
    // Get serves only as a probe: the value and flags it yields are dropped. Anything but S_OK,
    // other success codes included, means that no item is made.
    if (control->Get(property, &value, &flags) != S_OK) {
        return false;
    }
    throwIfOutOfMemory(items->Add(
        makeObject<CVCDAMControlItem<I>>(control, property, name, id, kValueIfCapable | kAutoIfCapable)
            .get()));
    return true;
}

template <class I>
bool createItem(std::span<const sControlRow> table, const GUID& group, IDShowFilter* device,
                IVCDPropertyItems* items) {
    const auto control = innerInterface<I>(device);
    // With the group kItemHue and the video table this finds the third row and so
    // VideoProcAmp_Hue; kItemZoom is not in that table and gives end().
    const auto row = std::ranges::find(table, group, &sControlRow::id);
    // The order of the tests matters: a device without the interface gives a null control, and row
    // may be dereferenced only once it is known not to be end(). Either case returns false with
    // nothing added.
    return control && row != table.end() && addAMControlItem(items, control, row->property, row->name, group);
}

void registerItems(IVCDCategoryIDMap& map, std::span<const sControlRow> table, tVCDItemCreator creator) {
    for (const sControlRow& row : table) {
        // The row's id goes in twice because each item is its own group, which lets createItem
        // look the row up by group alone.
        map.registerItem(row.id, nullptr, row.id, creator, 0);
    }
}

}  // namespace

void registerVideoProcAmpItems(IVCDCategoryIDMap* map) {
    registerItems(*map, kVideoProcAmpItems, createVideoProcAmpItem);
}

void registerCameraControlItems(IVCDCategoryIDMap* map) {
    registerItems(*map, kCameraControlItems, createCameraControlItem);
}

bool createVideoProcAmpItem(const GUID& group, IDShowFilter* device, IVCDPropertyItems* items) {
    return createItem<IAMVideoProcAmp>(kVideoProcAmpItems, group, device, items);
}

bool createCameraControlItem(const GUID& group, IDShowFilter* device, IVCDPropertyItems* items) {
    return createItem<IAMCameraControl>(kCameraControlItems, group, device, items);
}

}  // namespace vnbase
