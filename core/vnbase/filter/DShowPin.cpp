#include "vnbase/filter/DShowPin.h"

#include <algorithm>
#include <vector>

#include "vnbase/error/Errors.h"
#include "vnbase/filter/DShowFilter.h"
#include "vnbase/filter/PinConnection.h"
#include "win32/Guarded.h"

namespace vnbase {
namespace {

constexpr const char* kSource = "DShowPin";
constexpr sErrorSite kNotConnected{0x20001, kSource, 63};
constexpr sErrorSite kNoPropertySet{0x20002, kSource, 160};
constexpr sErrorSite kNoCategory{0x20002, kSource, 173};
constexpr sErrorSite kFormatRefused{0x20005, kSource, 360};

struct sStreamCommandSites {
    uint32_t noStreamControl;
    uint32_t failed;
};
constexpr sStreamCommandSites kStartAt{194, 202};
constexpr sStreamCommandSites kStopAt{211, 219};
constexpr sStreamCommandSites kStopAtSendExtra{228, 236};
constexpr sStreamCommandSites kGetStreamInfo{245, 253};

template <class Command>
void runStreamCommand(const tComPtr<IAMStreamControl>& control, const sStreamCommandSites& lines,
                      Command command) {
    if (!control) {
        raiseAt({0x20003, kSource, lines.noStreamControl},
                L"Pin state cannot be altered, because the pin does not have IAMStreamControl.");
    }
    raiseIfFailed(command(*control), {0x20004, kSource, lines.failed},
                  L"StreamCommand on pin failed.Due to : ");
}

// SetFormat only reads the type, although its parameter is not const.
HRESULT setFormat(IAMStreamConfig& config, const AM_MEDIA_TYPE& type) {
    return config.SetFormat(const_cast<AM_MEDIA_TYPE*>(&type));
}

}  // namespace

CDShowPin::CDShowPin(tComPtr<IPin> pin, IDShowFilter* owner)
    : owner_(owner),
      pin_(std::move(pin)),
      streamControl_(queryInterface<IAMStreamControl>(pin_)),
      streamConfig_(queryInterface<IAMStreamConfig>(pin_)) {}

bool CDShowPin::isConnected() {
    tComPtr<IPin> peer;
    return pin_->ConnectedTo(peer.put()) != VFW_E_NOT_CONNECTED && peer;
}

bool CDShowPin::connect(IDShowPin* other) {
    if (!other) {
        return false;
    }
    IDShowPin* output = this;
    IDShowPin* input = other;
    if (other->getDirection() == PINDIR_OUTPUT) {
        std::swap(output, input);
    }
    // A copy: a filter that is told of the connection may set another type on this pin.
    const std::optional<sMediaTypeRecord> type = rememberedType_;
    return vnbase::connect(adopt(output->getFilter()).get(), output, input, type ? &*type : nullptr);
}

void CDShowPin::disconnect() {
    vnbase::disconnect(adopt(getFilter()).get(), this);
}

PIN_DIRECTION CDShowPin::getDirection() {
    PIN_DIRECTION direction = PINDIR_INPUT;
    pin_->QueryDirection(&direction);
    return direction;
}

GUID CDShowPin::getCategory() {
    const auto properties = queryInterface<IKsPropertySet>(pin_);
    if (!properties) {
        raiseAt(kNoPropertySet,
                L"Failed to retrieve pin category, because the pin has no IKsPropertySet interface.");
    }
    GUID category{};
    DWORD returned = 0;
    if (FAILED(properties->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, &category,
                               sizeof category, &returned))) {
        raiseAt(kNoCategory, L"Failed to retrieve pin category, because the pin has no category.");
    }
    return category;
}

bool CDShowPin::hasKsPropertySet() {
    return static_cast<bool>(queryInterface<IKsPropertySet>(pin_));
}

void CDShowPin::startAt(REFERENCE_TIME start, uint32_t cookie) {
    runStreamCommand(streamControl_, kStartAt,
                     [&](auto& control) { return control.StartAt(&start, cookie); });
}

void CDShowPin::stopAtSendExtra(REFERENCE_TIME stop, bool sendExtra, uint32_t cookie) {
    runStreamCommand(streamControl_, kStopAtSendExtra,
                     [&](auto& control) { return control.StopAt(&stop, sendExtra, cookie); });
}

void CDShowPin::stopAt(REFERENCE_TIME stop, uint32_t cookie) {
    runStreamCommand(streamControl_, kStopAt,
                     [&](auto& control) { return control.StopAt(&stop, FALSE, cookie); });
}

void CDShowPin::getStreamInfo(AM_STREAM_INFO* info) {
    runStreamCommand(streamControl_, kGetStreamInfo, [&](auto& control) { return control.GetInfo(info); });
}

IUnknown* CDShowPin::getInterface(REFIID iid) {
    return queryByIid(*pin_, iid);
}

bool CDShowPin::enumMediaTypes(IDShowPinMediaTypeCB* callback) {
    // Without a callback nothing would be delivered, so the capture format is not reset either.
    if (!callback) {
        return true;
    }
    if (streamConfig_) {
        streamConfig_->SetFormat(nullptr);
        int count = 0;
        int capsSize = 0;
        if (FAILED(streamConfig_->GetNumberOfCapabilities(&count, &capsSize))) {
            return false;
        }
        if (count > 0) {
            enumCapabilities(callback, count, std::max(capsSize, 0));
            return true;
        }
    }
    if (tComPtr<IEnumMediaTypes> types; SUCCEEDED(pin_->EnumMediaTypes(types.put())) && types) {
        forEachMediaType(
            *types, [&](AM_MEDIA_TYPE& type) { return deliverMediaType(callback, -1, 0, nullptr, &type); });
    }
    return true;
}

void CDShowPin::enumCapabilities(IDShowPinMediaTypeCB* callback, int count, int capsSize) {
    std::vector<BYTE> caps(capsSize);
    for (int index = 0; index < count; ++index) {
        tMediaTypePtr type;
        streamConfig_->GetStreamCaps(index, type.put(), caps.data());
        if (!deliverMediaType(callback, index, capsSize, caps.data(), type.get())) {
            return;
        }
    }
}

bool CDShowPin::deliverMediaType(IDShowPinMediaTypeCB* callback, int index, int capsSize, BYTE* caps,
                                 AM_MEDIA_TYPE* type) {
    return callback->onMediaType(this, index, capsSize, caps, type);
}

bool CDShowPin::setMediaType_(const AM_MEDIA_TYPE& type) {
    if (streamConfig_) {
        raiseIfFailed(setFormat(*streamConfig_, type), kFormatRefused,
                      L"setMediaType_ on pin failed.Due to : \"");
    } else {
        rememberedType_ = sMediaTypeRecord(type, -1, 0);
    }
    return true;
}

bool CDShowPin::getMediaType(AM_MEDIA_TYPE** type) {
    if (!type) {
        return false;
    }
    *type = nullptr;
    if (streamConfig_) {
        AM_MEDIA_TYPE* found = nullptr;
        const HRESULT hr = streamConfig_->GetFormat(&found);
        // A type that the pin has but could not hand out is no answer of "none".
        throwIfOutOfMemory(hr);
        *type = SUCCEEDED(hr) ? found : nullptr;
    } else {
        auto block = requireTaskMem<AM_MEDIA_TYPE>();
        const HRESULT hr = pin_->ConnectionMediaType(block.get());
        throwIfOutOfMemory(hr);
        *type = SUCCEEDED(hr) ? block.detach() : nullptr;
    }
    return *type != nullptr;
}

bool CDShowPin::applyMediaType(const AM_MEDIA_TYPE& type) {
    return !streamConfig_ || SUCCEEDED(setFormat(*streamConfig_, type));
}

IDShowPin* CDShowPin::getConnectedPin() {
    tComPtr<IPin> peer;
    if (FAILED(pin_->ConnectedTo(peer.put())) || !peer) {
        raiseAt(kNotConnected, L"Pin failed to retrieve connected pin, because no connection existed.");
    }
    return makeObject<CDShowPin>(peer, nullptr).detach();
}

wchar_t* CDShowPin::getId() {
    wchar_t* id = nullptr;
    const HRESULT hr = pin_->QueryId(&id);
    throwIfOutOfMemory(hr);
    return SUCCEEDED(hr) ? id : nullptr;
}

IDShowFilter* CDShowPin::getFilter() {
    if (owner_) {
        return owner_.share();
    }
    PIN_INFO info{};
    if (FAILED(pin_->QueryPinInfo(&info)) || !info.pFilter) {
        return nullptr;
    }
    return makeObject<CDShowFilter>(adopt(info.pFilter)).detach();
}

}  // namespace vnbase
