#pragma once

#include <cstdint>
#include <span>
#include <utility>

#include "dsbase/MediaType.h"

// None of these reads outside a type's format block, whatever the type claims.
namespace vnbase {

// A media type with two values that are carried along for the front end.
struct sMediaTypeRecord : CMediaType {
    sMediaTypeRecord() = default;
    sMediaTypeRecord(const AM_MEDIA_TYPE& type, int32_t first, int32_t second)
        : CMediaType(type), firstExtra(first), secondExtra(second) {}

    int32_t firstExtra = -1;
    int32_t secondExtra = 0;
};

// Whether the format type is FORMAT_VideoInfo or FORMAT_VideoInfo2.
bool hasVideoInfoFormat(const AM_MEDIA_TYPE& type);

// Null unless the type has a video or MPEG video format block that is long enough.
const BITMAPINFOHEADER* getBitmapInfoHeader(const AM_MEDIA_TYPE& type);

// Width and height as the header has them, or 0 and 0.
std::pair<int32_t, int32_t> getImageSize(const AM_MEDIA_TYPE& type);

// The 256 entries behind the header when entry i is the grey i; otherwise empty.
std::span<const RGBQUAD> getGreyPalette(const AM_MEDIA_TYPE& type);

// Reads a video type; the subtype comes out canonical. Without a format the answer is S_FALSE, the size 0 and
// the duration unwritten. Anything else than video with a whole video-info block gives E_FAIL and writes
// nothing.
HRESULT extractVideoInfo(const AM_MEDIA_TYPE& type, GUID& subtype, int32_t& width, int32_t& height,
                         REFERENCE_TIME& frameDuration);

// Builds a type with packed rows into `out`, which must own nothing. A width or height of 0 gives a type
// without a format. An unknown subtype or an image too large for the header gives E_FAIL and writes nothing.
HRESULT makeVideoMediaType(AM_MEDIA_TYPE& out, const GUID& subtype, uint32_t width, int32_t height,
                           REFERENCE_TIME frameDuration, bool useVideoInfo2);

void makeSubtypeOnlyMediaType(sMediaTypeRecord& out, const GUID& subtype);

// S_OK when `offered` is what `wanted` asks for, as far as it asks; E_FAIL when only the size differs; else
// VFW_E_TYPE_NOT_ACCEPTED.
HRESULT checkVideoTypesCompatible(const AM_MEDIA_TYPE& offered, const AM_MEDIA_TYPE& wanted);

}  // namespace vnbase
