#include "vnbase/media/VideoMediaTypes.h"

#include <dvdmedia.h>

#include <cstddef>
#include <cstdlib>
#include <tuple>

#include "vnbase/media/ColourFormats.h"

namespace vnbase {
namespace {

constexpr size_t kPaletteEntries = 256;
constexpr size_t kMasksAndPaletteSize = 3 * sizeof(DWORD) + kPaletteEntries * sizeof(RGBQUAD);

// Both kinds of block begin alike, so the rate fields of either are reached through VIDEOINFOHEADER.
static_assert(offsetof(VIDEOINFOHEADER, dwBitRate) == offsetof(VIDEOINFOHEADER2, dwBitRate) &&
              offsetof(VIDEOINFOHEADER, AvgTimePerFrame) == offsetof(VIDEOINFOHEADER2, AvgTimePerFrame));

// The format block from its bitmap header to its end; empty when it holds no whole header.
std::span<BYTE> bitmapInfoOf(const AM_MEDIA_TYPE& type) {
    size_t offset = 0;
    if (type.formattype == FORMAT_VideoInfo || type.formattype == FORMAT_MPEGVideo) {
        offset = offsetof(VIDEOINFOHEADER, bmiHeader);
    } else if (type.formattype == FORMAT_VideoInfo2 || type.formattype == FORMAT_MPEG2Video) {
        offset = offsetof(VIDEOINFOHEADER2, bmiHeader);
    }
    if (offset == 0 || !type.pbFormat || type.cbFormat < offset + sizeof(BITMAPINFOHEADER)) {
        return {};
    }
    return {type.pbFormat + offset, type.cbFormat - offset};
}

CMediaType subtypeOnlyType(const GUID& subtype) {
    CMediaType type;
    type.majortype = MEDIATYPE_Video;
    type.subtype = subtype;
    type.bFixedSizeSamples = TRUE;
    return type;
}

bool hasColourTable(const GUID& subtype) {
    return subtype == MEDIASUBTYPE_RGB565 || subtype == MEDIASUBTYPE_RGB555 || subtype == MEDIASUBTYPE_RGB8;
}

void writeColourTable(const GUID& subtype, BITMAPINFOHEADER& header, BYTE* table) {
    if (subtype == MEDIASUBTYPE_RGB8) {
        header.biClrUsed = kPaletteEntries;
        for (size_t i = 0; i < kPaletteEntries; ++i) {
            std::memset(table + i * sizeof(RGBQUAD), static_cast<int>(i), 3);
        }
        return;
    }
    constexpr DWORD kMasks565[] = {0xF800, 0x07E0, 0x001F};
    constexpr DWORD kMasks555[] = {0x7C00, 0x03E0, 0x001F};
    header.biCompression = BI_BITFIELDS;
    std::memcpy(table, subtype == MEDIASUBTYPE_RGB565 ? kMasks565 : kMasks555, sizeof kMasks565);
}

}  // namespace

bool hasVideoInfoFormat(const AM_MEDIA_TYPE& type) {
    return type.formattype == FORMAT_VideoInfo || type.formattype == FORMAT_VideoInfo2;
}

const BITMAPINFOHEADER* getBitmapInfoHeader(const AM_MEDIA_TYPE& type) {
    return reinterpret_cast<const BITMAPINFOHEADER*>(bitmapInfoOf(type).data());
}

std::pair<int32_t, int32_t> getImageSize(const AM_MEDIA_TYPE& type) {
    const BITMAPINFOHEADER* header = getBitmapInfoHeader(type);
    return header ? std::pair<int32_t, int32_t>(header->biWidth, header->biHeight) : std::pair(0, 0);
}

std::span<const RGBQUAD> getGreyPalette(const AM_MEDIA_TYPE& type) {
    const auto info = bitmapInfoOf(type);
    if (info.size() < sizeof(BITMAPINFOHEADER) + kPaletteEntries * sizeof(RGBQUAD) ||
        getBitmapInfoHeader(type)->biClrUsed != kPaletteEntries) {
        return {};
    }
    const std::span palette(reinterpret_cast<const RGBQUAD*>(&info[sizeof(BITMAPINFOHEADER)]),
                            kPaletteEntries);
    for (size_t i = 0; i < kPaletteEntries; ++i) {
        if (palette[i].rgbBlue != i || palette[i].rgbGreen != i || palette[i].rgbRed != i) {
            return {};
        }
    }
    return palette;
}

HRESULT extractVideoInfo(const AM_MEDIA_TYPE& type, GUID& subtype, int32_t& width, int32_t& height,
                         REFERENCE_TIME& frameDuration) {
    const bool described = hasVideoInfoFormat(type) && getBitmapInfoHeader(type);
    if (type.majortype != MEDIATYPE_Video || (!described && type.formattype != GUID_NULL)) {
        return E_FAIL;
    }
    subtype = getCanonicalSubtype(type.subtype);
    std::tie(width, height) = getImageSize(type);
    if (!described) {
        return S_FALSE;
    }
    std::memcpy(&frameDuration, type.pbFormat + offsetof(VIDEOINFOHEADER, AvgTimePerFrame),
                sizeof frameDuration);
    return S_OK;
}

HRESULT makeVideoMediaType(AM_MEDIA_TYPE& out, const GUID& subtype, uint32_t width, int32_t height,
                           REFERENCE_TIME frameDuration, bool useVideoInfo2) {
    CMediaType type = subtypeOnlyType(subtype);
    if (width == 0 || height == 0) {
        out = type.detach();
        return S_OK;
    }

    const sColourFormat* format = findColourFormat(subtype);
    const uint64_t pixels = uint64_t{width} * std::llabs(height);
    if (!format || width > INT32_MAX || pixels > (uint64_t{UINT32_MAX} * 8 + 7) / format->info.bitsPerPixel) {
        return E_FAIL;
    }
    type.lSampleSize = static_cast<ULONG>(pixels * format->info.bitsPerPixel / 8);
    type.formattype = useVideoInfo2 ? FORMAT_VideoInfo2 : FORMAT_VideoInfo;
    const size_t headerSize = useVideoInfo2 ? sizeof(VIDEOINFOHEADER2) : sizeof(VIDEOINFOHEADER);
    if (!type.AllocFormatBuffer(headerSize + (hasColourTable(subtype) ? kMasksAndPaletteSize : 0))) {
        return E_OUTOFMEMORY;
    }

    auto& rates = *reinterpret_cast<VIDEOINFOHEADER*>(type.pbFormat);
    rates.AvgTimePerFrame = frameDuration;
    if (frameDuration != 0) {
        rates.dwBitRate = static_cast<DWORD>(int64_t{8} * type.lSampleSize * 10'000'000 / frameDuration);
    }

    auto& header = *reinterpret_cast<BITMAPINFOHEADER*>(bitmapInfoOf(type).data());
    header.biSize = sizeof header;
    header.biWidth = static_cast<LONG>(width);
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(format->info.bitsPerPixel);
    header.biCompression = format->fourCC;
    header.biSizeImage = type.lSampleSize;
    if (hasColourTable(subtype)) {
        writeColourTable(subtype, header, type.pbFormat + headerSize);
    }
    out = type.detach();
    return S_OK;
}

void makeSubtypeOnlyMediaType(sMediaTypeRecord& out, const GUID& subtype) {
    out = sMediaTypeRecord(subtypeOnlyType(subtype), -1, 0);
}

HRESULT checkVideoTypesCompatible(const AM_MEDIA_TYPE& offered, const AM_MEDIA_TYPE& wanted) {
    if ((wanted.majortype != GUID_NULL && wanted.majortype != offered.majortype) ||
        !hasVideoInfoFormat(offered) || !isSameSubtype(offered.subtype, wanted.subtype)) {
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    if (!hasVideoInfoFormat(wanted)) {
        return S_OK;
    }
    if ((offered.subtype == MEDIASUBTYPE_RGB8 && getGreyPalette(offered).empty()) ||
        !getBitmapInfoHeader(offered) || !getBitmapInfoHeader(wanted)) {
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    return getImageSize(offered) == getImageSize(wanted) ? S_OK : E_FAIL;
}

}  // namespace vnbase
