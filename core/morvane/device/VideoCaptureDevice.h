#pragma once

#include <optional>

#include "vnbase/api/IDShowFactory.h"
#include "vnbase/api/IDShowPin.h"
#include "vnbase/api/IVideoCaptureDevice.h"
#include "vnbase/chain/FilterChain.h"

namespace morvane_dll {

// A camera's filter, with the crossbar that feeds it in front when it has one.
class CVideoCaptureDevice final : public CImplements<vnbase::CFilterChain, vnbase::IVideoCaptureDevice> {
public:
    // Raises when the camera's filter can't be made. A crossbar that can't be had is left out.
    static IUnknown* CreateInstance(vnbase::IDShowFactoryObjectInfo* info);
    explicit CVideoCaptureDevice(vnbase::IDShowFactoryObjectInfo* info);

    // The crossbar whose output has the medium of the device's `input` pin, or null.
    static IUnknown* getCrossbar(vnbase::IDShowPin* input, IUnknown* outer);

    HRESULT releaseVideoControl() override;
    Morvane::IVCDPropertyItems* getVCDPropertyItems() override;
    vnbase::IVideoControl* getVideoControl(const GUID& pinCategory) override;

    void addToGraph(vnbase::IDShowFilterGraph* graph) override;
    void removeFromGraph() override;
    IUnknown* getInterface(REFIID iid) override;

private:
    void connectInternal() override;
    void disconnectInternal() override;
    tComPtr<vnbase::IDShowFilter> firstMember() override { return crossbar_ ? crossbar_ : device_; }
    tComPtr<vnbase::IDShowFilter> lastMember() override { return device_; }

    std::optional<uint32_t> chooseOutputPin(const GUID& pinCategory);

    tComPtr<vnbase::IDShowFilter> crossbar_;
    const tComPtr<vnbase::IDShowFilter> device_;

    // The control may be null although a pin is named: then that pin has none, and is not asked again.
    std::optional<uint32_t> videoControlPin_;
    tComPtr<vnbase::IVideoControl> videoControl_;
};

}  // namespace morvane_dll
