#pragma once

#include "vnbase/api/IVideoCaptureDevice.h"
#include "vnbase/filter/DShowFilter.h"

namespace morvane_dll {

// The routing half of CCrossbar. A class of its own because IDShowFilter has pin counts of the same names,
// and one class can't override both.
class CCrossbarRouting : public vnbase::IDShowCrossbar {
public:
    void autoRoute(int32_t input) override;
    HRESULT route(int32_t input, int32_t output) override;
    int32_t getRoutedInputByType(int32_t outputType) override;
    int32_t getRoutedInput(int32_t output) override;
    int32_t getInputPinCount() override;
    int32_t getOutputPinCount() override;
    int32_t getInputPinType(int32_t input) override;
    int32_t getOutputPinType(int32_t output) override;

protected:
    tComPtr<IAMCrossbar> crossbar_;
};

// The filter that switches the connectors of an analogue device.
class CCrossbar final : public CDelegating<vnbase::CDShowFilter, CCrossbarRouting> {
public:
    // Raises when the filter can't be made or is no crossbar.
    CCrossbar(vnbase::IDShowFactoryObjectInfo* info, IUnknown* outer);

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
};

// The first medium of a kernel-streaming pin; E_FAIL when it lists none.
HRESULT getFirstPinMedium(IPin* pin, REGPINMEDIUM& medium);

}  // namespace morvane_dll
