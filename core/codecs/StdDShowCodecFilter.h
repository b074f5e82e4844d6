#pragma once

#include "codecs/DShowCodecImpl.h"

namespace codec_adapter {

// A compressor that is a DirectShow filter, or a DMO inside one, and keeps its settings by COM persistence.
class CStdDShowCodecFilter final : public CDShowCodecImpl {
public:
    using CDShowCodecImpl::CDShowCodecImpl;

    bool hasPropertyPages() override;
    bool showPropertyPages(HWND parent) override;
    bool hasCodecData() override;

private:
    uint32_t getState(tTaskMem<BYTE>& block) override;
    bool setState(uint32_t blobValue, const void* data, uint32_t length) override;
};

}  // namespace codec_adapter
