#include "filters/FilterSupport.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "vnbase/media/VideoMediaTypes.h"
#include "win32/Registry.h"

namespace {

constexpr LONG kVariableSampleBuffer = 100'000;

// The bytes of one frame of a video type, with lines padded as bitmaps are; 0 when it does not say.
LONG frameSizeOf(const AM_MEDIA_TYPE& type) {
    const BITMAPINFOHEADER* header = getVideoInfoBitmap(type);
    if (!header) {
        return 0;
    }
    const int64_t line = (std::abs(int64_t{header->biWidth}) * header->biBitCount + 31) / 32 * 4;
    const int64_t size = std::max<int64_t>(header->biSizeImage, line * std::abs(int64_t{header->biHeight}));
    return static_cast<LONG>(std::min<int64_t>(size, LONG_MAX));
}

}  // namespace

HRESULT requestBuffers(const CTransformFilter& filter, IMemAllocator& allocator,
                       ALLOCATOR_PROPERTIES& request, bool inPlace) {
    if (!filter.input().IsConnected()) {
        return E_UNEXPECTED;
    }
    const auto type = filter.output().CurrentMediaType();
    LONG size = type->bFixedSizeSamples ? static_cast<LONG>(type->lSampleSize)
                                        : std::max(kVariableSampleBuffer, frameSizeOf(*type));
    if (const auto upstream = filter.input().PeekAllocator(); upstream && inPlace) {
        // A copy must hold whatever came in the input's buffers.
        ALLOCATOR_PROPERTIES incoming{};
        upstream->GetProperties(&incoming);
        size = std::max(size, incoming.cbBuffer);
    }
    // What the receiver asks for comes in the request: a receiver that keeps samples needs more than one.
    request.cBuffers = std::max(request.cBuffers, 1L);
    request.cbBuffer = std::max(request.cbBuffer, size);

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
