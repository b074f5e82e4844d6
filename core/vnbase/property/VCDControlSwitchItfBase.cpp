/*
 * Converts a switch between VARIANT_BOOL, bool and text, leaving the actual reading and writing to
 * the derived class's getSwitch and setSwitch.
 */
#include "vnbase/property/VCDControlSwitchItfBase.h"

#include "win32/Strings.h"

using namespace win32_utils;

namespace vnbase {

HRESULT CVCDControlSwitchItfBase::get_Switch(VARIANT_BOOL* on) {
    return readVariantBool(on, [this](bool& value) { return getSwitch(value); });
}

HRESULT CVCDControlSwitchItfBase::put_Switch(VARIANT_BOOL on) {
    // Everything but VARIANT_FALSE counts as on, so a caller that passes 1 instead of -1 also
    // switches on.
    return guarded([&] { return setSwitch(on != VARIANT_FALSE); });
}

HRESULT CVCDControlSwitchItfBase::valueToString(wchar_t** text) {
    if (!text) {
        return E_POINTER;
    }
    bool on = false;
    const HRESULT hr = getSwitch(on);
    if (FAILED(hr)) {
        return hr;
    }
    *text = nullptr;
    return guarded([&] {
        *text = win32_utils::copyToTaskMem(on ? L"1" : L"0");
        // Keeps a success code such as S_FALSE, on which saveInterface writes nothing.
        return hr;
    });
}

HRESULT CVCDControlSwitchItfBase::valueFromString(const wchar_t* text) {
    const auto number = parseLong(viewOf(text));
    return number ? put_Switch(toVariantBool(number == 1)) : E_FAIL;
}

}  // namespace vnbase
