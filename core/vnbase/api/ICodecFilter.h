#pragma once

#include "vnbase/api/Guid.h"

namespace codec_adapter {

// The settings of a compressor. The object is also the IDShowFilter to give to IFileWriterSinkType::setCodec.
// A recording is made with the settings that the codec has when the sink connects.
struct ICodecFilter : IUnknown {
    virtual bool hasPropertyPages() = 0;
    // Shows the codec's modal dialog. A DirectShow codec that has none raises.
    virtual bool showPropertyPages(HWND parent) = 0;

    // The settings as a self-checking blob to store. A damaged blob, or one from a codec of another name, is
    // refused and changes nothing. A codec without settings gives no blob.
    virtual bool setCodecBlob(const void* blob) = 0;
    virtual bool getCodecBlob(void** blob, uint32_t* length) = 0;

    virtual bool hasCodecData() = 0;
    // Whether this is a Video for Windows codec behind the AVI Compressor.
    virtual bool isAviCompressor() = 0;

    // The codec's own settings, with no check around them.
    virtual bool setCodecData(const void* data, uint32_t length) = 0;
    virtual bool getCodecData(void** data, uint32_t* length) = 0;
};

}  // namespace codec_adapter

VN_DECLARE_IID(codec_adapter::ICodecFilter, "{3AEBA20A-F6B7-4828-BC11-6B2C3D8F80F7}")
