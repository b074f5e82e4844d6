#pragma once

#include "vnbase/api/VCDPropertyIds.h"
#include "vnbase/property/DShowAMControlData.h"
#include "vnbase/property/VCDControlRangeItfBase.h"
#include "vnbase/property/VCDControlSwitchItfBase.h"
#include "vnbase/property/VCDPropertyElementImpl.h"

namespace vnbase {

// The interface of the element "Value". Only the range is cached; all else is asked of the device each time.
template <class Data>
class CVCDAMControlItfRange final : public CVCDControlRangeItfBase {
public:
    CVCDAMControlItfRange(Morvane::IVCDPropertyElement* parent, std::shared_ptr<Data> data)
        : CVCDControlRangeItfBase(parent), data_(std::move(data)) {}

    HRESULT Update() override {
        return guarded([&] { return data_->refresh(); });
    }

private:
    HRESULT isAvailable(bool& available) override {
        const HRESULT hr = data_->readValue();
        available = (data_->flags & kControlAuto) == 0;
        return hr;
    }

    HRESULT getRange(sVCDRange& range) override {
        range = {data_->minimum, data_->maximum, data_->defaultValue, data_->step};
        return S_OK;
    }

    // A failed read still answers the last known value.
    HRESULT getValue(long& value) override {
        const HRESULT hr = data_->readValue();
        value = data_->value;
        return hr;
    }

    HRESULT setValue(long value) override {
        const HRESULT hr = data_->readValue();
        return FAILED(hr) ? hr : data_->writeValue(value);
    }

    const std::shared_ptr<Data> data_;
};

// The interface of the element "Auto".
template <class Data>
class CVCDAMControlItfAuto final : public CVCDControlSwitchItfBase {
public:
    CVCDAMControlItfAuto(Morvane::IVCDPropertyElement* parent, std::shared_ptr<Data> data)
        : CVCDControlSwitchItfBase(parent), data_(std::move(data)) {}

    HRESULT Update() override {
        return guarded([&] { return data_->refresh(); });
    }

private:
    HRESULT setSwitch(bool on) override {
        const HRESULT hr = data_->writeFlags(on ? kControlAuto : kControlManual);
        return FAILED(hr) ? hr : data_->readValue();
    }

    HRESULT getSwitch(bool& on) override {
        const HRESULT hr = data_->readValue();
        on = (data_->flags & kControlAuto) != 0;
        return hr;
    }

    const std::shared_ptr<Data> data_;
};

// Which elements a CVCDAMControlItem makes. Where both bits of an element are set, the capability decides.
inline constexpr uint32_t kValueAlways = 1;
inline constexpr uint32_t kAutoAlways = 2;
inline constexpr uint32_t kValueIfCapable = 4;
inline constexpr uint32_t kAutoIfCapable = 8;

// One property of a device's IAMVideoProcAmp or IAMCameraControl.
template <class I, class Data = CDShowAMControlData<I>>
class CVCDAMControlItem : public CVCDPropertyItemImpl {
public:
    CVCDAMControlItem(const tComPtr<I>& control, long property, const std::wstring& name, const GUID& id,
                      uint32_t elementMask)
        : CVCDPropertyItemImpl(id, name),
          data_(std::make_shared<Data>(control, property)),
          elementMask_(elementMask) {
        data_->refresh();
    }

    HRESULT Update() override {
        return guarded([&] { return data_->refresh(); });
    }

protected:
    bool createElements(CVCDPropertyElements* elements) override {
        if (wants(kValueAlways, kValueIfCapable, kControlManual)) {
            const auto element = makeObject<CVCDPropertyElementImpl>(this, L"Value", kElementValue);
            createRangeInterface(element.get());
            throwIfOutOfMemory(elements->Add(element.get()));
        }
        if (wants(kAutoAlways, kAutoIfCapable, kControlAuto)) {
            const auto element = makeObject<CVCDPropertyElementImpl>(this, L"Auto", kElementAuto);
            createAutoInterface(element.get());
            throwIfOutOfMemory(elements->Add(element.get()));
        }
        return true;
    }

    virtual void createRangeInterface(CVCDPropertyElementImpl* element) {
        element->addInterface(makeObject<CVCDAMControlItfRange<Data>>(element, data_));
    }

    virtual void createAutoInterface(CVCDPropertyElementImpl* element) {
        element->addInterface(makeObject<CVCDAMControlItfAuto<Data>>(element, data_));
    }

private:
    bool wants(uint32_t always, uint32_t ifCapable, long capability) {
        if ((elementMask_ & ifCapable) == 0) {
            return (elementMask_ & always) != 0;
        }
        return (data_->rangeRead || SUCCEEDED(data_->refresh())) && (data_->capabilities & capability) != 0;
    }

    const std::shared_ptr<Data> data_;
    const uint32_t elementMask_;
};

}  // namespace vnbase
