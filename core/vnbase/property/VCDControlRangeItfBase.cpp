#include "vnbase/property/VCDControlRangeItfBase.h"

#include "win32/Strings.h"

using namespace win32_utils;

namespace vnbase {

HRESULT CVCDControlRangeItfBase::get_Value(long* value) {
    return value ? guarded([&] { return getValue(*value); }) : E_POINTER;
}

HRESULT CVCDControlRangeItfBase::put_Value(long value) {
    return guarded([&] { return setValue(value); });
}

HRESULT CVCDControlRangeItfBase::readRange(long sVCDRange::*field, long* value) {
    if (!value) {
        return E_POINTER;
    }
    sVCDRange range;
    const HRESULT hr = guarded([&] { return getRange(range); });
    if (SUCCEEDED(hr)) {
        *value = range.*field;
    }
    return hr;
}

HRESULT CVCDControlRangeItfBase::valueToString(wchar_t** text) {
    if (!text) {
        return E_POINTER;
    }
    long value = 0;
    const HRESULT hr = getValue(value);
    if (FAILED(hr)) {
        return hr;
    }
    *text = nullptr;
    return guarded([&] {
        *text = win32_utils::copyToTaskMem(toText(value));
        return hr;
    });
}

HRESULT CVCDControlRangeItfBase::valueFromString(const wchar_t* text) {
    const auto number = parseLong(viewOf(text));
    return number ? put_Value(*number) : E_FAIL;
}

}  // namespace vnbase
