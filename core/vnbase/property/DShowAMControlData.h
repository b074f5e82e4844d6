#pragma once

#include <cstdint>
#include <cstdlib>
#include <utility>

#include "win32/ComPtr.h"

namespace vnbase {

// IAMVideoProcAmp and IAMCameraControl use the same values, for the mode and for the capabilities.
inline constexpr long kControlAuto = CameraControl_Flags_Auto;
inline constexpr long kControlManual = CameraControl_Flags_Manual;

// What is known of one property of a device. Its item and the item's interfaces share it.
template <class T>
class CAMControlDataBase {
public:
    // A failure leaves the range as it was.
    virtual HRESULT refreshRange() = 0;
    virtual HRESULT readValue() = 0;
    // Also puts the property into manual mode. Each of the two keeps the new value, or the new flags, only
    // when the device takes it (any success code): a refused value would otherwise go back to the device with
    // the next change of mode.
    virtual HRESULT writeValue(T newValue) = 0;
    virtual HRESULT writeFlags(long newFlags) = 0;

    virtual HRESULT refresh() {
        const HRESULT hr = refreshRange();
        return FAILED(hr) ? hr : readValue();
    }

    bool rangeRead = false;
    T minimum{};
    T maximum{};
    T step{};
    T defaultValue{};
    long capabilities = 0;
    // As last read from the device, or written and taken by it.
    T value{};
    long flags = 0;

protected:
    ~CAMControlDataBase() = default;
};

// A property of `I`, which is IAMVideoProcAmp or IAMCameraControl.
template <class I>
class CDShowAMControlData final : public CAMControlDataBase<long> {
public:
    CDShowAMControlData(tComPtr<I> control, long property)
        : property_(property), control_(std::move(control)) {}

    // Drivers report all manner of ranges; what is kept here always makes sense.
    HRESULT refreshRange() override {
        long low = 0;
        long high = 0;
        long delta = 0;
        long preset = 0;
        long modes = 0;
        if (const HRESULT hr = control_->GetRange(property_, &low, &high, &delta, &preset, &modes);
            FAILED(hr)) {
            return hr;
        }
        if (low > high) {
            std::swap(low, high);
        }
        minimum = low;
        maximum = high;
        step = delta == 0 || std::abs(int64_t{delta}) > int64_t{high} - low ? 1 : delta;
        defaultValue = preset < low || preset > high ? low : preset;
        capabilities = modes == 0 ? kControlManual : modes;
        rangeRead = true;
        return S_OK;
    }

    HRESULT readValue() override { return control_->Get(property_, &value, &flags); }

    HRESULT writeValue(long newValue) override {
        const HRESULT hr = control_->Set(property_, newValue, kControlManual);
        if (SUCCEEDED(hr)) {
            value = newValue;
        }
        return hr;
    }

    HRESULT writeFlags(long newFlags) override {
        const HRESULT hr = control_->Set(property_, value, newFlags);
        if (SUCCEEDED(hr)) {
            flags = newFlags;
        }
        return hr;
    }

private:
    const long property_;
    const tComPtr<I> control_;
};

}  // namespace vnbase
