#include "vnbase/sink/FileWriterSinkBase_Codec.h"

#include "vnbase/factory/FactoryQuery.h"
#include "vnbase/filter/InnerInterface.h"
#include "vnbase/media/VideoMediaTypes.h"
#include "win32/Guarded.h"
#include "win32/Strings.h"

namespace vnbase {
namespace {

constexpr sLogSite kLogNotBuilt{"FileWriterSinkBase", 141};
constexpr sErrorSite kNotBuilt{5, "FileWriterSinkBase", 142};

// Replaces all that the grabber was given by an earlier build.
void configure(IMediaSampleGrabber& grabber, IMediaSampleGrabberCB* callback, const GUID& subtype) {
    grabber.SetCallback(callback);
    grabber.ClearAcceptedMediaTypes();
    if (subtype != GUID_NULL) {
        sMediaTypeRecord accepted;
        makeSubtypeOnlyMediaType(accepted, subtype);
        grabber.AddAcceptedMediaTypes(&accepted, 1);
    }
}

}  // namespace

CFileWriterSinkBase_Codec::CFileWriterSinkBase_Codec()
    : grabber_(createInProcessFilter(CATEGORY_InProcessObject, CLSID_MediaSampleGrabber)) {}

HRESULT CFileWriterSinkBase_Codec::setFormat(IDShowFilter* codec, const GUID& subtype) {
    if (isInGraph()) {
        return VFW_E_ALREADY_CONNECTED;
    }
    codec_ = codec;
    subtype_ = subtype;
    return S_OK;
}

HRESULT CFileWriterSinkBase_Codec::getSubtype(GUID* subtype) {
    return storeResult(subtype, subtype_);
}

void CFileWriterSinkBase_Codec::setTimeStampMode(bool gapless) {
    gapless_ = gapless;
    if (timeStamps_) {
        timeStamps_->setMode(gapless);
    }
}

HRESULT CFileWriterSinkBase_Codec::setFileName(const wchar_t* name) {
    if (!name) {
        return E_POINTER;
    }
    // A name that the writer refuses would send those who look for the recording to a file that isn't there.
    std::wstring candidate = name;
    const HRESULT hr = passFileName(candidate);
    if (SUCCEEDED(hr)) {
        fileName_ = std::move(candidate);
    }
    return hr;
}

wchar_t* CFileWriterSinkBase_Codec::getFileName() {
    return win32_utils::copyToTaskMem(fileName_);
}

void CFileWriterSinkBase_Codec::failBuild(const sLogSite& logSite, const sErrorSite& site,
                                          const IDShowError& cause) {
    constexpr const wchar_t* kFailure =
        L"Failed to create the AviSink object. Maybe the codec could not be created.";
    logError(logSite, kFailure, "\n", &cause);
    raiseAt(site, kFailure, cause);
}

void CFileWriterSinkBase_Codec::buildChain(IDShowFilterGraph* graph) {
    CBaseSinkFilterType::buildChain(graph);
    try {
        appendGrabberAndCodec();
    } catch (const IDShowError& error) {
        failBuild(kLogNotBuilt, kNotBuilt, error);
    }
}

void CFileWriterSinkBase_Codec::appendGrabberAndCodec() {
    timeStamps_ = makeObject<CTimeStampCB>();
    timeStamps_->setMode(gapless_);

    const bool codecMode = subtype_ == GUID_NULL;
    const auto gate = queryInterface<IGateFilter>(frontFilter());
    const bool takenOver = gate && gate->offerSinkCallback(timeStamps_.get(), codecMode) == 0;

    if (const auto control = innerInterface<IMediaSampleGrabber>(grabber_)) {
        configure(*control, takenOver ? nullptr : timeStamps_.get(), subtype_);
        if (!takenOver || !codecMode) {
            pushBack(grabber_.get());
        }
    }
    if (codec_) {
        pushBack(codec_.get());
    }
}

void CFileWriterSinkBase_Codec::connectInternal() {
    CBaseSinkFilterType::connectInternal();
    try {
        passFileName(fileName_);
    } catch (...) {
        disconnectInternal();
        throw;
    }
}

std::vector<tComPtr<IDShowFilter>> CFileWriterSinkBase_Codec::heldFilters() const {
    auto held = CBaseSinkFilterType::heldFilters();
    if (codec_) {
        held.push_back(codec_);
    }
    return held;
}

HRESULT CFileWriterSinkBase_Codec::resumeSink(IAMStreamControl& upstream) {
    if (timeStamps_) {
        timeStamps_->resync();
    }
    return CBaseSinkFilterType::resumeSink(upstream);
}

}  // namespace vnbase
