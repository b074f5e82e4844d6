#pragma once

#include "vnbase/api/ICodecFilter.h"
#include "vnbase/filter/DShowFilter.h"
#include "win32/Owned.h"

namespace codec_adapter {

// Empty when the filter has none.
std::wstring getFriendlyNameString(vnbase::IDShowFilter& filter);

// What the codec adapters share: the settings as a blob or as they are, on top of getState and setState.
class CDShowCodecImpl : public CImplements<vnbase::CDShowFilter, ICodecFilter> {
public:
    // Raises when the filter can't be made.
    CDShowCodecImpl(vnbase::IDShowFactoryObjectInfo* info, IUnknown* outer)
        : CImplements(info, nullptr, nullptr, outer) {}

    bool setCodecBlob(const void* blob) override;
    bool getCodecBlob(void** blob, uint32_t* length) override;
    bool isAviCompressor() override { return getClassID() == CLSID_AVICo; }
    bool setCodecData(const void* data, uint32_t length) override { return setState(0, data, length); }
    bool getCodecData(void** data, uint32_t* length) override;

protected:
    virtual uint32_t getBlobValue() { return 1; }
    virtual std::wstring getCodecName() { return getFriendlyNameString(*this); }

    // Answers the length of the settings that it puts into `block`; 0 when there are none.
    virtual uint32_t getState(tTaskMem<BYTE>& block) = 0;
    virtual bool setState(uint32_t blobValue, const void* data, uint32_t length) = 0;
};

}  // namespace codec_adapter
