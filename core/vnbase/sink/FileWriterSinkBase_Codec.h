#pragma once

#include <string>

#include "vnbase/api/IFileConfig.h"
#include "vnbase/error/Errors.h"
#include "vnbase/log/Log.h"
#include "vnbase/sink/BaseSinkFilterType.h"
#include "vnbase/sink/TimeStampCB.h"

namespace vnbase {

// The base of the sinks that record: a sample grabber that mends the times, then the codec if there is one.
// The derived sink appends what writes the file.
class CFileWriterSinkBase_Codec : public CImplements<CBaseSinkFilterType, IFileWriterSinkType, IFileConfig> {
public:
    CFileWriterSinkBase_Codec();

    HRESULT setCodec(IDShowFilter* codec) override { return setFormat(codec, GUID_NULL); }
    HRESULT setSubtype(const GUID& subtype) override { return setFormat(nullptr, subtype); }
    IDShowFilter* getCodec() override { return codec_.share(); }
    HRESULT getSubtype(GUID* subtype) override;
    using CBaseSinkFilterType::reserved;
    bool reserved() override { return true; }
    void setTimeStampMode(bool gapless) override;
    bool getTimeStampMode() override { return gapless_; }

    // Keeps the earlier name when the writer raises or fails; without a writer yet the name is only kept.
    HRESULT setFileName(const wchar_t* name) override;
    wchar_t* getFileName() override;

protected:
    void buildChain(IDShowFilterGraph* graph) override;
    // When the writer refuses the file name, the sink is left unconnected.
    void connectInternal() override;
    HRESULT resumeSink(IAMStreamControl& upstream) override;
    std::vector<tComPtr<IDShowFilter>> heldFilters() const override;

    // Hands the name to the file writer, if there is one yet.
    virtual HRESULT passFileName(const std::wstring& name) = 0;

    [[noreturn]] static void failBuild(const sLogSite& logSite, const sErrorSite& site,
                                       const IDShowError& cause);

private:
    HRESULT setFormat(IDShowFilter* codec, const GUID& subtype);
    void appendGrabberAndCodec();

    bool gapless_ = false;
    std::wstring fileName_;
    GUID subtype_{};  // GUID_NULL leaves the format to the codec
    const tComPtr<IDShowFilter> grabber_;
    tComPtr<IDShowFilter> codec_;
    tComPtr<CTimeStampCB> timeStamps_;
};

}  // namespace vnbase
