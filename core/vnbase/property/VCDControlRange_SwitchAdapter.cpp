/*
 * Turns a wrapped switch's VARIANT_BOOL answers into the bool and long values of a range; the
 * getters share ask, which passes the switch's HRESULT through.
 */
#include "vnbase/property/VCDControlRange_SwitchAdapter.h"

using namespace Morvane;

namespace vnbase {

template <class T>
HRESULT CVCDControlRange_SwitchAdapter::ask(HRESULT (IVCDSwitchProperty::*getter)(VARIANT_BOOL*), T& answer) {
    VARIANT_BOOL flag = VARIANT_FALSE;
    const HRESULT hr = (*switch_.*getter)(&flag);
    if (SUCCEEDED(hr)) {
        // VARIANT_TRUE is -1, so the comparison turns it into a long 1, the maximum in getRange.
        // After a failed call the answer keeps its old value.
        answer = flag == VARIANT_TRUE;
    }
    return hr;
}

HRESULT CVCDControlRange_SwitchAdapter::Update() {
    return guarded([&] { return switch_->Update(); });
}

HRESULT CVCDControlRange_SwitchAdapter::isAvailable(bool& available) {
    return ask(&IVCDSwitchProperty::get_Available, available);
}

HRESULT CVCDControlRange_SwitchAdapter::isReadOnly(bool& readOnly) {
    return ask(&IVCDSwitchProperty::get_ReadOnly, readOnly);
}

HRESULT CVCDControlRange_SwitchAdapter::getRange(sVCDRange& range) {
    range = {.minimum = 0, .maximum = 1, .defaultValue = 0, .step = 1};
    return S_OK;
}

HRESULT CVCDControlRange_SwitchAdapter::getValue(long& value) {
    return ask(&IVCDSwitchProperty::get_Switch, value);
}

HRESULT CVCDControlRange_SwitchAdapter::setValue(long value) {
    // Anything but 0 switches on: 5 is sent the same as 1.
    return switch_->put_Switch(toVariantBool(value != 0));
}

}  // namespace vnbase
