/*
 * Declares the range view of a switch, whose overrides work on one switch pointer that is set at
 * construction and never replaced.
 */
#pragma once

#include "vnbase/property/VCDControlRangeItfBase.h"

namespace vnbase {

// Shows a switch as a range from 0 to 1.
class CVCDControlRange_SwitchAdapter final : public CVCDControlRangeItfBase {
public:
    CVCDControlRange_SwitchAdapter(Morvane::IVCDPropertyElement* parent,
                                   const tComPtr<Morvane::IVCDSwitchProperty>& wrapped)
        : CVCDControlRangeItfBase(parent), switch_(wrapped) {}

    HRESULT Update() override;

private:
    HRESULT isAvailable(bool& available) override;
    HRESULT isReadOnly(bool& readOnly) override;
    HRESULT getRange(sVCDRange& range) override;
    HRESULT getValue(long& value) override;
    HRESULT setValue(long value) override;

    // A template because availability and read-only state go into a bool, but the value into a
    // long.
    template <class T>
    HRESULT ask(HRESULT (Morvane::IVCDSwitchProperty::*getter)(VARIANT_BOOL*), T& answer);

    const tComPtr<Morvane::IVCDSwitchProperty> switch_;
};

}  // namespace vnbase
