/*
 * Binds a filter's video control to one pin for the object's lifetime, so that callers need
 * neither name the pin nor mask bits. The flip and external trigger methods pass a constant
 * sModeSwitch to the private helpers, which do the reading, testing and writing.
 */
#pragma once

#include "dsbase/Unknown.h"
#include "vnbase/api/IDShowFilter.h"
#include "vnbase/api/IDShowPin.h"
#include "vnbase/api/IVideoCaptureDevice.h"

namespace morvane_dll {

// A filter's IAMVideoControl for one of its pins, with the mode bits as booleans.
class CVideoControl final : public CImplements<CUnknown, vnbase::IVideoControl> {
public:
    // Null when the filter has no IAMVideoControl.
    static IUnknown* CreateInstance(vnbase::IDShowFilter* filter, vnbase::IDShowPin* pin);
    // Both pointers must be set, as the methods use them unchecked; CreateInstance sees to that.
    CVideoControl(tComPtr<IAMVideoControl> control, tComPtr<IPin> pin)
        : control_(std::move(control)), pin_(std::move(pin)) {}

    bool canFlipHorizontal() override;
    bool canFlipVertical() override;
    bool hasExternalTrigger() override;
    void softwareTrigger() override;
    bool getFlipHorizontal() override;
    void setFlipHorizontal(bool on) override;
    bool getFlipVertical() override;
    void setFlipVertical(bool on) override;
    bool getExternalTrigger() override;
    void setExternalTrigger(bool on) override;
    // Gives -1 when the query fails, as getMaxAvailableFrameRate does.
    int64_t getCurrentActualFrameRate() override;
    bool getFrameRateList(int32_t formatIndex, SIZE dimensions, int64_t** list, int32_t* length) override;
    int64_t getMaxAvailableFrameRate(int32_t formatIndex, SIZE dimensions) override;

    // Public so that the constants outside the class can be of this type.
    struct sModeSwitch;

private:
    bool hasCapability(const sModeSwitch& which);
    bool getSwitch(const sModeSwitch& which);
    void setSwitch(const sModeSwitch& which, bool on);
    // Raises on failure and reports errorLine, which tells apart the callers that share this
    // helper.
    LONG readMode(uint32_t errorLine);
    void writeMode(LONG mode, uint32_t errorLine);

    const tComPtr<IAMVideoControl> control_;
    const tComPtr<IPin> pin_;
};

}  // namespace morvane_dll
