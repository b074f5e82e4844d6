#pragma once

#include <windows.h>
#include <dshow.h>
#include <vfw.h>

#include "codecs/DShowCodecImpl.h"

namespace codec_adapter {

// A Video for Windows compressor behind the AVI Compressor. Its settings are reached through a handle of the
// adapter's own; when that can't be opened, the codec has neither settings nor a dialog. The AVI Compressor
// compresses through a handle of its own, so it is given the settings when its input is connected.
class CStdVfWCodecFilter final : public CDShowCodecImpl {
public:
    CStdVfWCodecFilter(vnbase::IDShowFactoryObjectInfo* info, IUnknown* outer);

    bool hasPropertyPages() override { return hasDialog_; }
    // Answers whether there is a dialog to show.
    bool showPropertyPages(HWND parent) override;
    bool hasCodecData() override;
    bool onConnect(vnbase::IDShowPin* pin) override;

private:
    uint32_t getState(tTaskMem<BYTE>& block) override;
    bool setState(uint32_t blobValue, const void* data, uint32_t length) override;

    uint32_t stateSize();
    void handOverState();

    const tOwned<HIC, ICClose> compressor_;
    const bool hasDialog_;
};

}  // namespace codec_adapter
