#pragma once

#include <optional>

#include "dsbase/Unknown.h"
#include "vnbase/api/IDShowFilter.h"
#include "vnbase/api/IDShowPin.h"
#include "vnbase/media/VideoMediaTypes.h"

namespace vnbase {

// Wraps one DirectShow pin.
class CDShowPin : public CImplements<CUnknown, IDShowPin> {
public:
    // `owner` is the wrapper that hands the pin out, or null.
    CDShowPin(tComPtr<IPin> pin, IDShowFilter* owner);

    bool isConnected() override;
    bool connect(IDShowPin* other) override;
    void disconnect() override;
    PIN_DIRECTION getDirection() override;
    GUID getCategory() override;
    bool hasKsPropertySet() override;
    void startAt(REFERENCE_TIME start, uint32_t cookie) override;
    void stopAtSendExtra(REFERENCE_TIME stop, bool sendExtra, uint32_t cookie) override;
    void stopAt(REFERENCE_TIME stop, uint32_t cookie) override;
    void getStreamInfo(AM_STREAM_INFO* info) override;
    IUnknown* getInterface(REFIID iid) override;
    bool enumMediaTypes(IDShowPinMediaTypeCB* callback) override;
    bool setMediaType_(const AM_MEDIA_TYPE& type) override;
    bool getMediaType(AM_MEDIA_TYPE** type) override;
    bool applyMediaType(const AM_MEDIA_TYPE& type) override;
    IDShowPin* getConnectedPin() override;
    wchar_t* getId() override;
    IDShowFilter* getFilter() override;

protected:
    // Every type of enumMediaTypes passes through here.
    virtual bool deliverMediaType(IDShowPinMediaTypeCB* callback, int index, int capsSize, BYTE* caps,
                                  AM_MEDIA_TYPE* type);

private:
    void enumCapabilities(IDShowPinMediaTypeCB* callback, int count, int capsSize);

    const tComPtr<IDShowFilter> owner_;
    const tComPtr<IPin> pin_;
    const tComPtr<IAMStreamControl> streamControl_;
    const tComPtr<IAMStreamConfig> streamConfig_;
    std::optional<sMediaTypeRecord> rememberedType_;
};

}  // namespace vnbase
