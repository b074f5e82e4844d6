#pragma once

#include "vnbase/property/VCDPropertyItfImpl.h"

namespace vnbase {

// A switch that only has to say how it is read and written. As text it is "1" or "0".
class CVCDControlSwitchItfBase
    : public CImplements<CVCDPropertyItfImpl<Morvane::IVCDSwitchProperty>, IVCDPropertySerializer> {
public:
    explicit CVCDControlSwitchItfBase(Morvane::IVCDPropertyElement* parent)
        : CImplements(parent, Morvane::IID_IVCDSwitchProperty) {}

    HRESULT get_Switch(VARIANT_BOOL* on) override;
    HRESULT put_Switch(VARIANT_BOOL on) override;

    HRESULT valueToString(wchar_t** text) override;
    // Any number but 1 switches off.
    HRESULT valueFromString(const wchar_t* text) override;

protected:
    virtual HRESULT setSwitch(bool on) = 0;
    virtual HRESULT getSwitch(bool& on) = 0;
};

}  // namespace vnbase
