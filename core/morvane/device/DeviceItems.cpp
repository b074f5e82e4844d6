#include "morvane/device/DeviceItems.h"

#include "vnbase/api/IDShowError.h"
#include "vnbase/api/IVideoCaptureDevice.h"
#include "vnbase/api/VCDPropertyIds.h"
#include "vnbase/filter/InnerInterface.h"
#include "vnbase/property/VCDControlRange_SwitchAdapter.h"
#include "vnbase/property/VCDControlSwitchItfBase.h"
#include "vnbase/property/VCDPropertyElementImpl.h"

using namespace Morvane;
using namespace vnbase;

namespace {

constexpr DWORD kStateTimeoutMs = 1000;

using tDecoderFlag = HRESULT (IAMAnalogVideoDecoder::*)(long*);

HRESULT readFlag(IAMAnalogVideoDecoder& decoder, tDecoderFlag flag, bool& on) {
    long value = 0;
    const HRESULT hr = (decoder.*flag)(&value);
    on = value != 0;
    return hr;
}

bool answers(const tComPtr<IAMAnalogVideoDecoder>& decoder, tDecoderFlag flag) {
    bool on = false;
    return decoder && SUCCEEDED(readFlag(*decoder, flag, on));
}

// The element "Enable": the switch, and behind it the same state as a range.
template <class Switch, class... Arguments>
void addEnableElement(CVCDPropertyItemImpl* item, CVCDPropertyElements& elements,
                      const Arguments&... arguments) {
    const auto element = makeObject<CVCDPropertyElementImpl>(item, L"Enable", kElementValue);
    const auto enable = makeObject<Switch>(element.get(), arguments...);
    element->addInterface(enable);
    element->addInterface(makeObject<CVCDControlRange_SwitchAdapter>(element.get(), enable));
    throwIfOutOfMemory(elements.Add(element.get()));
}

class CVCDTriggerEnable final : public CVCDControlSwitchItfBase {
public:
    CVCDTriggerEnable(IVCDPropertyElement* parent, tComPtr<IDShowFilter> device,
                      const tComPtr<IVideoControl>& control)
        : CVCDControlSwitchItfBase(parent), control_(control), device_(std::move(device)) {}

private:
    HRESULT isAvailable(bool& available) override {
        const auto filter = innerInterface<IBaseFilter>(device_);
        FILTER_STATE state = State_Running;
        available = filter && SUCCEEDED(filter->GetState(kStateTimeoutMs, &state)) && state == State_Stopped;
        return S_OK;
    }

    HRESULT setSwitch(bool on) override try {
        control_->setExternalTrigger(on);
        return S_OK;
    } catch (const IDShowError&) {
        return E_FAIL;
    }

    HRESULT getSwitch(bool& on) override try {
        on = control_->getExternalTrigger();
        return S_OK;
    } catch (const IDShowError&) {
        return E_FAIL;
    }

    const tComPtr<IVideoControl> control_;
    const tComPtr<IDShowFilter> device_;
};

class CVCDTriggerItem final : public CVCDPropertyItemImpl {
public:
    explicit CVCDTriggerItem(IDShowFilter* device)
        : CVCDPropertyItemImpl(kItemTrigger, L"Trigger"), device_(device) {
        if (const auto camera = queryInterface<IVideoCaptureDevice>(device)) {
            control_ = adopt(camera->getVideoControl(PIN_CATEGORY_CAPTURE));
        }
    }

    bool probe() const {
        try {
            return control_ && control_->hasExternalTrigger();
        } catch (const IDShowError&) {
            return false;
        }
    }

private:
    bool createElements(CVCDPropertyElements* elements) override {
        addEnableElement<CVCDTriggerEnable>(this, *elements, device_, control_);
        return true;
    }

    tComPtr<IVideoControl> control_;
    const tComPtr<IDShowFilter> device_;
};

class CVCDVCRCompatibilityEnable final : public CVCDControlSwitchItfBase {
public:
    CVCDVCRCompatibilityEnable(IVCDPropertyElement* parent, const tComPtr<IAMAnalogVideoDecoder>& decoder)
        : CVCDControlSwitchItfBase(parent), decoder_(decoder) {}

private:
    HRESULT setSwitch(bool on) override { return decoder_->put_VCRHorizontalLocking(on ? 1 : 0); }
    HRESULT getSwitch(bool& on) override {
        return readFlag(*decoder_, &IAMAnalogVideoDecoder::get_VCRHorizontalLocking, on);
    }

    const tComPtr<IAMAnalogVideoDecoder> decoder_;
};

class CVCDVCRCompatibilityItem final : public CVCDPropertyItemImpl {
public:
    explicit CVCDVCRCompatibilityItem(IDShowFilter* device)
        : CVCDPropertyItemImpl(kItemVCRCompatibility, L"VCR Compatibility"),
          decoder_(innerInterface<IAMAnalogVideoDecoder>(device)) {}

    bool probe() const { return answers(decoder_, &IAMAnalogVideoDecoder::get_VCRHorizontalLocking); }

private:
    bool createElements(CVCDPropertyElements* elements) override {
        addEnableElement<CVCDVCRCompatibilityEnable>(this, *elements, decoder_);
        return true;
    }

    const tComPtr<IAMAnalogVideoDecoder> decoder_;
};

class CVCDSignalDetectedProperty final : public CVCDControlSwitchItfBase {
public:
    CVCDSignalDetectedProperty(IVCDPropertyElement* parent, const tComPtr<IAMAnalogVideoDecoder>& decoder)
        : CVCDControlSwitchItfBase(parent), decoder_(decoder) {}

private:
    HRESULT isReadOnly(bool& readOnly) override { return storeResult(&readOnly, true); }
    HRESULT setSwitch(bool) override { return E_NOTIMPL; }
    HRESULT getSwitch(bool& on) override {
        return readFlag(*decoder_, &IAMAnalogVideoDecoder::get_HorizontalLocked, on);
    }

    const tComPtr<IAMAnalogVideoDecoder> decoder_;
};

class CVCDSignalDetected final : public CVCDPropertyItemImpl {
public:
    explicit CVCDSignalDetected(IDShowFilter* device)
        : CVCDPropertyItemImpl(kItemSignalDetected, L"Signal Detected"),
          decoder_(innerInterface<IAMAnalogVideoDecoder>(device)) {}

    bool probe() const { return answers(decoder_, &IAMAnalogVideoDecoder::get_HorizontalLocked); }

private:
    bool createElements(CVCDPropertyElements* elements) override {
        const auto element = makeObject<CVCDPropertyElementImpl>(this, L"Signal", kElementValue);
        element->addInterface(makeObject<CVCDSignalDetectedProperty>(element.get(), decoder_));
        throwIfOutOfMemory(elements->Add(element.get()));
        return true;
    }

    const tComPtr<IAMAnalogVideoDecoder> decoder_;
};

// An item is probed with the very interface that it keeps, so none that is handed out lacks it.
template <class Item>
bool addIfPresent(IDShowFilter* device, IVCDPropertyItems& items) {
    const auto item = makeObject<Item>(device);
    if (!item->probe()) {
        return false;
    }
    throwIfOutOfMemory(items.Add(item.get()));
    return true;
}

}  // namespace

void registerDeviceItems(IVCDCategoryIDMap* map) {
    for (const GUID& id : {kItemTrigger, kItemVCRCompatibility, kItemSignalDetected}) {
        map->registerItem(id, nullptr, id, createDeviceItem, 0);
    }
}

bool createDeviceItem(const GUID& group, IDShowFilter* device, IVCDPropertyItems* items) {
    return (group == kItemTrigger && addIfPresent<CVCDTriggerItem>(device, *items)) ||
           (group == kItemVCRCompatibility && addIfPresent<CVCDVCRCompatibilityItem>(device, *items)) ||
           (group == kItemSignalDetected && addIfPresent<CVCDSignalDetected>(device, *items));
}
