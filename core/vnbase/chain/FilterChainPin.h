/*
 * Lets a chain offer a member's pin as its own. Questions about state, media types and stream
 * control go straight to the member's pin, while the owning filter and changes to the connection
 * are the chain's. The wrapper holds references to both, so they outlive it even when the caller
 * has kept nothing but the pin.
 */
#pragma once

#include "dsbase/Unknown.h"
#include "vnbase/api/IDShowFilter.h"
#include "vnbase/api/IDShowPin.h"

namespace vnbase {

// A member's pin as its chain hands it out: connecting and disconnecting it goes through the chain.
class CFilterChainPin final : public CImplements<CUnknown, IDShowPin> {
public:
    CFilterChainPin(tComPtr<IDShowPin> inner, IDShowFilter* chain)
        : inner_(std::move(inner)), chain_(chain) {}

    // Always takes this pin for the output side.
    bool connect(IDShowPin* other) override;
    void disconnect() override;
    // Names the chain and not the member, so code that goes from a pin to its filter stays outside
    // the chain.
    IDShowFilter* getFilter() override { return chain_.share(); }

    bool isConnected() override { return inner_->isConnected(); }
    PIN_DIRECTION getDirection() override { return inner_->getDirection(); }
    GUID getCategory() override { return inner_->getCategory(); }
    bool hasKsPropertySet() override { return inner_->hasKsPropertySet(); }
    void startAt(REFERENCE_TIME start, uint32_t cookie) override { inner_->startAt(start, cookie); }
    void stopAtSendExtra(REFERENCE_TIME stop, bool sendExtra, uint32_t cookie) override {
        inner_->stopAtSendExtra(stop, sendExtra, cookie);
    }
    void stopAt(REFERENCE_TIME stop, uint32_t cookie) override { inner_->stopAt(stop, cookie); }
    void getStreamInfo(AM_STREAM_INFO* info) override { inner_->getStreamInfo(info); }
    IUnknown* getInterface(REFIID iid) override { return inner_->getInterface(iid); }
    bool enumMediaTypes(IDShowPinMediaTypeCB* callback) override {
        // A null callback answers true without asking the member's pin.
        return !callback || inner_->enumMediaTypes(callback);
    }
    bool setMediaType_(const AM_MEDIA_TYPE& type) override { return inner_->setMediaType_(type); }
    bool getMediaType(AM_MEDIA_TYPE** type) override { return inner_->getMediaType(type); }
    bool applyMediaType(const AM_MEDIA_TYPE& type) override { return inner_->applyMediaType(type); }
    // The peer comes back just as the member's pin reports it, without a wrapper.
    IDShowPin* getConnectedPin() override { return inner_->getConnectedPin(); }
    wchar_t* getId() override { return inner_->getId(); }

private:
    const tComPtr<IDShowPin> inner_;
    // The chain keeps no reference to the wrappers it hands out, so this one closes no cycle.
    const tComPtr<IDShowFilter> chain_;
};

}  // namespace vnbase
