/*
 * Gives a camera three COM parts that work directly on the public fields of one CCameraSettings,
 * so a test that changes a field changes what the next call answers. The constructor only appends
 * factories to camera.parts, and each factory builds its part for the outer object it is given.
 * Calls that touch the fields go through CFaults::run first, so a scripted failure leaves the
 * fields as they were. The parts keep references, so the settings and the camera's faults must
 * outlive them.
 */
#include "rig/CameraSettings.h"

#include <algorithm>

#include "win32/Guarded.h"

namespace rig {
namespace {

using sProperty = CCameraSettings::sProperty;

// One template serves both interfaces because their three methods have the same signatures. The
// property number is the index into the span.
template <class I>
class CControlPart final : public CImplements<CUnknown, I> {
public:
    CControlPart(IUnknown* outer, std::string name, std::span<sProperty> properties, CFaults& faults)
        : CImplements<CUnknown, I>(outer), name_(std::move(name)), properties_(properties), faults_(faults) {}

    HRESULT GetRange(LONG number, LONG* minimum, LONG* maximum, LONG* step, LONG* defaultValue,
                     LONG* capabilities) override {
        return run("::GetRange", number, [&](const sProperty& property) {
            *minimum = property.minimum;
            *maximum = property.maximum;
            *step = property.step;
            *defaultValue = property.defaultValue;
            *capabilities = property.capabilities;
            return S_OK;
        });
    }

    HRESULT Set(LONG number, LONG value, LONG flags) override {
        return run("::Set", number, [&](sProperty& property) {
            // Sorting the bounds lets a property with minimum and maximum swapped still take the
            // values between them. With hue at -180 to 180, a manual 181 is refused, but 181 with
            // kAuto is stored unchecked.
            const auto [low, high] = std::minmax(property.minimum, property.maximum);
            if (flags == CCameraSettings::kManual && (value < low || value > high)) {
                return E_INVALIDARG;
            }
            property.value = value;
            property.flags = flags;
            // The value is stored by now, so a success code other than S_OK does not mean that it
            // was dropped.
            return property.setResult;
        });
    }

    HRESULT Get(LONG number, LONG* value, LONG* flags) override {
        return run("::Get", number, [&](const sProperty& property) {
            // On a failing getResult the caller's variables stay untouched.
            if (SUCCEEDED(property.getResult)) {
                *value = property.value;
                *flags = property.flags;
            }
            return property.getResult;
        });
    }

private:
    template <class Work>
    HRESULT run(const char* method, LONG number, Work&& work) {
        // The name joins to, say, "IAMCameraControl::Set", the key that a test gives to CFaults.
        // The fault check precedes the range check, so calls with an unsupported number are
        // counted too. The seven camera controls take 0 to 6.
        return faults_.run(name_ + method, [&] {
            return number >= 0 && number < std::ssize(properties_) ? work(properties_[number])
                                                                   : E_PROP_ID_UNSUPPORTED;
        });
    }

    const std::string name_;
    const std::span<sProperty> properties_;
    CFaults& faults_;
};

class CDecoderPart final : public CImplements<CUnknown, IAMAnalogVideoDecoder> {
public:
    CDecoderPart(IUnknown* outer, CCameraSettings& model, CFaults& faults)
        : CImplements(outer), model_(model), faults_(faults) {}

    HRESULT get_HorizontalLocked(LONG* locked) override {
        return faults_.run("IAMAnalogVideoDecoder::get_HorizontalLocked",
                           [&] { return storeResult(locked, model_.signalLocked); });
    }
    HRESULT put_VCRHorizontalLocking(LONG on) override {
        return faults_.run("IAMAnalogVideoDecoder::put_VCRHorizontalLocking",
                           [&] { return storeResult(&model_.vcrLocking, on); });
    }
    HRESULT get_VCRHorizontalLocking(LONG* on) override {
        return faults_.run("IAMAnalogVideoDecoder::get_VCRHorizontalLocking",
                           [&] { return storeResult(on, model_.vcrLocking); });
    }

    // These bypass the faults, so they are not counted and cannot be scripted.
    HRESULT get_AvailableTVFormats(LONG*) override { return E_NOTIMPL; }
    HRESULT put_TVFormat(LONG) override { return E_NOTIMPL; }
    HRESULT get_TVFormat(LONG*) override { return E_NOTIMPL; }
    HRESULT get_NumberOfLines(LONG*) override { return E_NOTIMPL; }
    HRESULT put_OutputEnable(LONG) override { return E_NOTIMPL; }
    HRESULT get_OutputEnable(LONG*) override { return E_NOTIMPL; }

private:
    CCameraSettings& model_;
    CFaults& faults_;
};

}  // namespace

CCameraSettings::CCameraSettings(CCamera& camera) {
    CFaults& faults = camera.faults;
    camera.parts.push_back([this, &faults](IUnknown* outer) {
        return asUnknown(new CControlPart<IAMVideoProcAmp>(outer, "IAMVideoProcAmp", procAmp, faults));
    });
    camera.parts.push_back([this, &faults](IUnknown* outer) {
        return asUnknown(
            new CControlPart<IAMCameraControl>(outer, "IAMCameraControl", cameraControl, faults));
    });
    camera.parts.push_back(
        [this, &faults](IUnknown* outer) { return asUnknown(new CDecoderPart(outer, *this, faults)); });
}

}  // namespace rig
