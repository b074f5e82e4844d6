#include "filters/FilterSupport.h"

#include "vnbase/media/VideoMediaTypes.h"
#include "win32/Registry.h"

namespace {
constexpr LONG kVariableSampleBuffer = 100'000;
}

HRESULT requestSingleBuffer(const CTransformFilter& filter, IMemAllocator& allocator,
                            ALLOCATOR_PROPERTIES& request) {
    if (!filter.input().IsConnected()) {
        return E_UNEXPECTED;
    }
    const auto type = filter.output().CurrentMediaType();
    request.cBuffers = 1;
    request.cbBuffer = type->bFixedSizeSamples ? static_cast<LONG>(type->lSampleSize) : kVariableSampleBuffer;

    ALLOCATOR_PROPERTIES granted{};
    if (const HRESULT hr = allocator.SetProperties(&request, &granted); FAILED(hr)) {
        return hr;
    }
    return granted.cBuffers < request.cBuffers || granted.cbBuffer < request.cbBuffer ? E_FAIL : S_OK;
}

void copySampleTimes(IMediaSample& in, IMediaSample& out) {
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    if (in.GetTime(&start, &stop) == S_OK) {
        out.SetTime(&start, &stop);
    }
    if (in.GetMediaTime(&start, &stop) == S_OK) {
        out.SetMediaTime(&start, &stop);
    }
}

const BITMAPINFOHEADER* getVideoInfoBitmap(const AM_MEDIA_TYPE& type) {
    return vnbase::hasVideoInfoFormat(type) ? vnbase::getBitmapInfoHeader(type) : nullptr;
}

std::optional<uint32_t> readFilterSetting(const wchar_t* name) {
    return win32_utils::readRegistryNumber(HKEY_CURRENT_USER, L"Software\\Halvorne", name);
}
