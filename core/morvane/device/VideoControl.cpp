/*
 * Splits the mode word that a filter keeps for one pin into separate on-off switches, and passes
 * on its frame rate queries. The mode is read and written as a whole, so a setter first reads it
 * and then changes one bit of what it got. A failed read or write of the mode raises, while failed
 * capability and frame rate queries are logged and answered with false or -1. No mode is kept
 * here, so each getter asks the filter again.
 */
#include "morvane/device/VideoControl.h"

#include "vnbase/error/Errors.h"
#include "vnbase/filter/InnerInterface.h"
#include "vnbase/log/Log.h"
#include "win32/ErrorText.h"

using namespace vnbase;

namespace morvane_dll {

// A mode bit, and the lines that its errors report.
struct CVideoControl::sModeSwitch {
    LONG bit;
    uint32_t getterReadLine;
    uint32_t setterReadLine;
    uint32_t setterWriteLine;
};

namespace {

constexpr const char* kSource = "VideoControl";
constexpr uint32_t kTriggerReadLine = 108;
constexpr uint32_t kTriggerWriteLine = 115;
// The bit is followed by the getter's read line, the setter's read line and the setter's write
// line: in setFlipHorizontal a failed read reports 142 and a failed write 161.
constexpr CVideoControl::sModeSwitch kFlipHorizontal{VideoControlFlag_FlipHorizontal, 128, 142, 161};
constexpr CVideoControl::sModeSwitch kFlipVertical{VideoControlFlag_FlipVertical, 174, 188, 207};
constexpr CVideoControl::sModeSwitch kExternalTrigger{VideoControlFlag_ExternalTriggerEnable, 220, 234, 253};

// For queries whose failure is an ordinary answer: the caller falls back to false or -1 instead of
// raising.
bool succeededOrLogged(HRESULT hr, const char* method) {
    if (FAILED(hr)) {
        logText<kLogInformation>("IAMVideoControl::", method,
                                 " failed. Due to : ", win32_utils::getErrorText(hr), "\n");
    }
    return SUCCEEDED(hr);
}

}  // namespace

IUnknown* CVideoControl::CreateInstance(IDShowFilter* filter, IDShowPin* pin) {
    const auto control = innerInterface<IAMVideoControl>(filter);
    const auto innerPin = innerInterface<IPin>(pin);
    // Both interfaces are needed, so a pin without IPin gives null as well.
    return control && innerPin ? asUnknown(new CVideoControl(control, innerPin)) : nullptr;
}

// With caps of 5, which is 1 for the horizontal flip plus 4 for the external trigger,
// canFlipVertical tests 2 and gets false. A failed query also counts as not capable.
bool CVideoControl::hasCapability(const sModeSwitch& which) {
    LONG caps = 0;
    return succeededOrLogged(control_->GetCaps(pin_.get(), &caps), "GetCaps") && (caps & which.bit) != 0;
}

LONG CVideoControl::readMode(uint32_t errorLine) {
    LONG mode = 0;
    raiseIfFailed(control_->GetMode(pin_.get(), &mode), {3, kSource, errorLine},
                  L"IAMVideoControl::GetMode failed.Due to : ");
    return mode;
}

// SetMode replaces all bits at once, so the caller must pass the full mode and not just the bit it
// wants changed.
void CVideoControl::writeMode(LONG mode, uint32_t errorLine) {
    raiseIfFailed(control_->SetMode(pin_.get(), mode), {4, kSource, errorLine},
                  L"IAMVideoControl::SetMode failed.Due to : ");
}

bool CVideoControl::getSwitch(const sModeSwitch& which) {
    return (readMode(which.getterReadLine) & which.bit) != 0;
}

// Flips the bit only when it differs from the wanted state. Mode 5 with the horizontal flip turned
// off becomes 5 ^ 1 = 4, which leaves the external trigger on; turning the flip on at mode 5
// writes nothing.
void CVideoControl::setSwitch(const sModeSwitch& which, bool on) {
    const LONG mode = readMode(which.setterReadLine);
    if (((mode & which.bit) != 0) != on) {
        writeMode(mode ^ which.bit, which.setterWriteLine);
    }
}

bool CVideoControl::canFlipHorizontal() {
    return hasCapability(kFlipHorizontal);
}

bool CVideoControl::canFlipVertical() {
    return hasCapability(kFlipVertical);
}

bool CVideoControl::hasExternalTrigger() {
    return hasCapability(kExternalTrigger);
}

void CVideoControl::softwareTrigger() {
    // The trigger bit is added to the current mode, so that firing does not switch off flips or
    // the external trigger: mode 4 is written as 12.
    writeMode(readMode(kTriggerReadLine) | VideoControlFlag_Trigger, kTriggerWriteLine);
}

bool CVideoControl::getFlipHorizontal() {
    return getSwitch(kFlipHorizontal);
}

void CVideoControl::setFlipHorizontal(bool on) {
    setSwitch(kFlipHorizontal, on);
}

bool CVideoControl::getFlipVertical() {
    return getSwitch(kFlipVertical);
}

void CVideoControl::setFlipVertical(bool on) {
    setSwitch(kFlipVertical, on);
}

bool CVideoControl::getExternalTrigger() {
    return getSwitch(kExternalTrigger);
}

void CVideoControl::setExternalTrigger(bool on) {
    setSwitch(kExternalTrigger, on);
}

int64_t CVideoControl::getCurrentActualFrameRate() {
    LONGLONG rate = 0;
    const HRESULT hr = control_->GetCurrentActualFrameRate(pin_.get(), &rate);
    return succeededOrLogged(hr, "GetCurrentActualFrameRate") ? rate : -1;
}

bool CVideoControl::getFrameRateList(int32_t formatIndex, SIZE dimensions, int64_t** list, int32_t* length) {
    HRESULT hr = E_POINTER;
    // Without both outputs the filter is not asked, and the E_POINTER set above is what gets
    // logged.
    if (list && length) {
        LONG count = 0;
        *list = nullptr;
        hr = control_->GetFrameRateList(pin_.get(), formatIndex, dimensions, &count, list);
        *length = count;
    }
    // A call that succeeds but leaves the list null is also a failure, so true means that there is
    // a list to read.
    return succeededOrLogged(list && *list ? hr : E_POINTER, "GetFrameRateList");
}

int64_t CVideoControl::getMaxAvailableFrameRate(int32_t formatIndex, SIZE dimensions) {
    LONGLONG rate = 0;
    const HRESULT hr = control_->GetMaxAvailableFrameRate(pin_.get(), formatIndex, dimensions, &rate);
    return succeededOrLogged(hr, "GetMaxAvailableFrameRate") ? rate : -1;
}

}  // namespace morvane_dll
