#include "morvane/device/CategoryTable.h"

#include "morvane/device/DeviceItems.h"
#include "vnbase/api/VCDPropertyIds.h"
#include "vnbase/property/AMControlItems.h"
#include "vnbase/property/VCDCategoryIDMap.h"

using namespace vnbase;

namespace morvane_dll {
namespace {

const struct sCategory {
    const wchar_t* name;
    std::initializer_list<GUID> items;
} kCategories[] = {
    {L"Device", {kItemTrigger, kItemVCRCompatibility, kItemSignalDetected}},
    {L"Exposure", {kItemExposure, kItemBrightness, kItemContrast, kItemGain}},
    {L"Color", {kItemColorEnable, kItemHue, kItemSaturation, kItemWhiteBalance}},
    {L"Image", {kItemSharpness, kItemBacklightCompensation, kItemGamma}},
    {L"Lens", {kItemZoom, kItemFocus, kItemIris}},
    {L"Pan/Tilt", {kItemPan, kItemTilt, kItemRoll}},
};

}  // namespace

CVCDCategoryIDMap* createVCDCategoryIDMap() {
    auto map = makeObject<CVCDCategoryIDMap>();
    for (const sCategory& category : kCategories) {
        for (const GUID& item : category.items) {
            map->registerItem(item, category.name, item, nullptr, 0);
        }
    }
    registerVideoProcAmpItems(map.get());
    registerCameraControlItems(map.get());
    registerDeviceItems(map.get());
    return map.detach();
}

}  // namespace morvane_dll
