#pragma once

#include "vnbase/property/VCDPropertyItfImpl.h"

namespace vnbase {

struct sVCDRange {
    long minimum = 0;
    long maximum = 0;
    long defaultValue = 0;
    long step = 0;
};

// A range that only has to say how it is read and written. As text it is a decimal number.
class CVCDControlRangeItfBase
    : public CImplements<CVCDPropertyItfImpl<Morvane::IVCDRangeProperty>, IVCDPropertySerializer> {
public:
    explicit CVCDControlRangeItfBase(Morvane::IVCDPropertyElement* parent)
        : CImplements(parent, Morvane::IID_IVCDRangeProperty) {}

    HRESULT get_Value(long* value) override;
    HRESULT put_Value(long value) override;
    HRESULT get_RangeMin(long* value) override { return readRange(&sVCDRange::minimum, value); }
    HRESULT get_RangeMax(long* value) override { return readRange(&sVCDRange::maximum, value); }
    HRESULT get_Default(long* value) override { return readRange(&sVCDRange::defaultValue, value); }
    HRESULT get_Delta(long* value) override { return readRange(&sVCDRange::step, value); }

    HRESULT valueToString(wchar_t** text) override;
    HRESULT valueFromString(const wchar_t* text) override;

protected:
    virtual HRESULT getRange(sVCDRange& range) = 0;
    virtual HRESULT getValue(long& value) = 0;
    virtual HRESULT setValue(long value) = 0;

private:
    HRESULT readRange(long sVCDRange::*field, long* value);
};

}  // namespace vnbase
