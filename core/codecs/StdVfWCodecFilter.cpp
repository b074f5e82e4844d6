#include "codecs/StdVfWCodecFilter.h"

#include <algorithm>
#include <cstring>

#include "vnbase/api/IDShowPin.h"
#include "vnbase/filter/InnerInterface.h"
#include "vnbase/log/Log.h"
#include "win32/ErrorText.h"
#include "win32/Strings.h"

using namespace vnbase;

namespace codec_adapter {
namespace {

constexpr sLogSite kLogStateNotHandedOver{"StdVfWCodecFilter", 121};

// The display name of a compressor ends in a backslash and its FourCC.
DWORD fourCCOf(IDShowFactoryObjectInfo& info) {
    const std::wstring name = win32_utils::adoptString(info.getDisplayName());
    std::wstring code = name.substr(name.rfind(L'\\') + 1);
    code.resize(4);
    return MAKEFOURCC(code[0], code[1], code[2], code[3]);
}

// Drivers answer in 32 bits, with a size or ICERR_OK for success and a negative ICERR_ code for a failure.
int32_t answerOf(LRESULT result) {
    return static_cast<int32_t>(result);
}

}  // namespace

CStdVfWCodecFilter::CStdVfWCodecFilter(IDShowFactoryObjectInfo* info, IUnknown* outer)
    : CDShowCodecImpl(info, outer),
      compressor_(ICOpen(ICTYPE_VIDEO, fourCCOf(*info), ICMODE_COMPRESS)),
      hasDialog_(compressor_ && ICQueryConfigure(compressor_.get())) {}

bool CStdVfWCodecFilter::showPropertyPages(HWND) {
    if (hasDialog_) {
        ICConfigure(compressor_.get(), nullptr);
    }
    return hasDialog_;
}

bool CStdVfWCodecFilter::hasCodecData() {
    logText<kLogInformation>("VFW Codec\n");
    return stateSize() > 0;
}

uint32_t CStdVfWCodecFilter::stateSize() {
    return compressor_ ? std::max(answerOf(ICGetState(compressor_.get(), nullptr, 0)), 0) : 0;
}

uint32_t CStdVfWCodecFilter::getState(tTaskMem<BYTE>& block) {
    const uint32_t size = stateSize();
    if (size == 0) {
        return 0;
    }
    block = allocateTaskMem<BYTE>(size);
    if (!block) {
        return 0;
    }
    // What the driver leaves unwritten ends up in the caller's files too.
    std::memset(block.get(), 0, size);
    return answerOf(ICGetState(compressor_.get(), block.get(), size)) >= 0 ? size : 0;
}

bool CStdVfWCodecFilter::onConnect(IDShowPin* pin) {
    if (pin && pin->getDirection() == PINDIR_INPUT) {
        handOverState();
    }
    return CDShowCodecImpl::onConnect(pin);
}

// What the compressor records with are the settings in force when it is connected. A failure leaves it with
// the settings it had, and the connection stands.
void CStdVfWCodecFilter::handOverState() {
    tTaskMem<BYTE> state;
    const uint32_t size = getState(state);
    if (size == 0) {
        return;
    }
    const auto dialogs = innerInterface<IAMVfwCompressDialogs>(this);
    const HRESULT hr = dialogs ? dialogs->SetState(state.get(), static_cast<int>(size)) : E_NOINTERFACE;
    if (FAILED(hr)) {
        logNote(kLogStateNotHandedOver, "The codec settings could not be handed to the compressor. Due to : ",
                win32_utils::getErrorText(hr), ".\n");
    }
}

bool CStdVfWCodecFilter::setState(uint32_t, const void* data, uint32_t length) {
    // The driver is given its own state's size, and may read that much.
    const uint32_t size = stateSize();
    return compressor_ && data && length >= size && answerOf(ICSetState(compressor_.get(), data, size)) >= 0;
}

}  // namespace codec_adapter
