/*
 * Converts uncompressed RGB frames in a DirectShow graph by way of `transform_`, which callers can
 * also reach through the filter's own QueryInterface. While connecting, the type checks ask for a
 * video-info block, a conversion in the table and equal picture sizes. While streaming, Transform
 * converts the pixels first and sets times, length and flags only if that gave S_OK. Buffer sizes
 * are compared with the frame before any pixel is converted.
 */
#include "filters/DShowCSCFilter.h"

#include <cstdlib>

#include "filters/FilterSupport.h"
#include "filters/OptimisationLevel.h"
#include "vnbase/api/ObjectIds.h"
#include "vnbase/media/VideoMediaTypes.h"

using namespace filterutils;
using namespace vnbase;

namespace {

// Divides the size instead of multiplying the count, which leaves nothing to overflow. 640 by 480
// in RGB24 is 307200 pixels: 921600 bytes / 3 just suffices, one byte less gives 307199 and fails.
// The sign is tested first because a negative size would turn into a huge unsigned number.
bool holdsPixels(IMediaSample& sample, ePixelFormat format, uint64_t count) {
    const LONG size = sample.GetSize();
    return size >= 0 && count <= size / bytesPerPixel(format);
}

// Whether the source wrote the whole picture: a shorter sample would be converted from what the buffer held
// before. A length beyond the buffer says nothing that can be trusted.
bool carriesPixels(IMediaSample& sample, ePixelFormat format, uint64_t count) {
    const LONG length = sample.GetActualDataLength();
    return length >= 0 && length <= sample.GetSize() && count <= length / bytesPerPixel(format);
}

// The converters write whole frames from the first byte: a target that is a part of the buffer can't be met.
bool targetsWholeFrame(const AM_MEDIA_TYPE& type, const BITMAPINFOHEADER& header) {
    // Both kinds of video-info block begin with the source and the target rectangle.
    const RECT& target = reinterpret_cast<const RECT*>(type.pbFormat)[1];
    // Needs a type whose video-info block has already been found. An empty rectangle stands for
    // the whole frame; otherwise 640 by -480 needs 0, 0, 640, 480, since the sign of the height
    // only tells the order of the rows.
    return IsRectEmpty(&target) || (target.left == 0 && target.top == 0 && target.right == header.biWidth &&
                                    target.bottom == std::labs(header.biHeight));
}

HRESULT copySampleFlags(IMediaSample& in, IMediaSample& out) {
    // The base marks the sample after a skipped one as a discontinuity.
    const bool afterSkip = out.IsDiscontinuity() == S_OK;
    for (const auto& [get, set] :
         {std::pair(&IMediaSample::IsSyncPoint, &IMediaSample::SetSyncPoint),
          std::pair(&IMediaSample::IsPreroll, &IMediaSample::SetPreroll),
          std::pair(&IMediaSample::IsDiscontinuity, &IMediaSample::SetDiscontinuity)}) {
        const HRESULT answer = (in.*get)();
        if (answer != S_OK && answer != S_FALSE) {
            return E_UNEXPECTED;
        }
        (out.*set)(answer == S_OK);
    }
    // The loop has overwritten the mark with the input's flag, so it is set again.
    if (afterSkip) {
        out.SetDiscontinuity(TRUE);
    }
    return S_OK;
}

}  // namespace

CUnknown* CDShowCSCFilter::CreateInstance(IUnknown* outer, HRESULT* result) {
    return newFilter<CDShowCSCFilter>(outer, result);
}

CDShowCSCFilter::CDShowCSCFilter(IUnknown* outer)
    : CTransformFilter(outer, CLSID_DShowCSCFilter), transform_(rgbConversionTable(), GetOwner()) {}

HRESULT CDShowCSCFilter::NonDelegatingQueryInterface(REFIID iid, void** out) {
    // Asks the member directly: its plain QueryInterface goes to the owner, which would come back
    // here without end.
    return iid == iidOf<IBasicVideoTransformFilter>()
               ? transform_.NonDelegatingQueryInterface(iid, out)
               : CTransformFilter::NonDelegatingQueryInterface(iid, out);
}

HRESULT CDShowCSCFilter::Run(REFERENCE_TIME start) {
    profiler_.Reset();
    refreshOptimisationLevel();
    return CTransformFilter::Run(start);
}

HRESULT CDShowCSCFilter::Transform(IMediaSample* in, IMediaSample* out) {
    if (const HRESULT hr = convertPixels(*in, *out); hr != S_OK) {
        return hr;
    }
    copySampleTimes(*in, *out);
    out->SetActualDataLength(out->GetSize());
    return copySampleFlags(*in, *out);
}

// The geometry is read from the pins for each frame: that costs next to nothing, and any sample may change
// it.
HRESULT CDShowCSCFilter::convertPixels(IMediaSample& in, IMediaSample& out) {
    const auto inType = input().CurrentMediaType();
    const auto outType = output().CurrentMediaType();
    const BITMAPINFOHEADER* header = getVideoInfoBitmap(*inType);
    if (!header) {
        return E_UNEXPECTED;
    }
    const auto from = pixelFormatOf(inType->subtype);
    const auto to = pixelFormatOf(outType->subtype);
    if (!from || !to) {
        return E_FAIL;
    }
    const uint32_t width = header->biWidth;
    const uint64_t pixels = uint64_t{width} * std::llabs(header->biHeight);
    // A buffer too small for the frame is an error and ends the stream. Too little data in a large
    // enough buffer, tested further down, only drops the sample.
    if (!holdsPixels(in, *from, pixels)) {
        return VFW_E_BUFFER_UNDERFLOW;
    }
    if (!holdsPixels(out, *to, pixels)) {
        return VFW_E_BUFFER_OVERFLOW;
    }
    if (!carriesPixels(in, *from, pixels)) {
        // Skipped: the next whole sample goes on as usual.
        return S_FALSE;
    }
    // The height passed on becomes negative when the two signs differ: 480 to -480 and -480 to 480
    // both give -480 and a flip, while -480 to -480 gives 480 and none.
    const bool topDownOutput = getImageSize(*outType).second < 0;
    const auto height = static_cast<int32_t>(topDownOutput ? -int64_t{header->biHeight} : header->biHeight);

    BYTE* source = nullptr;
    BYTE* destination = nullptr;
    in.GetPointer(&source);
    out.GetPointer(&destination);
    profiler_.Start();
    const HRESULT hr = transform_.Transform(inType->subtype, outType->subtype, source, destination, width,
                                            height, kUnlimitedLevel);
    profiler_.StopAndReport(GetFilterGraph(), L"DShowCSCFilter", nullptr);
    // A picture 0 pixels wide or high converts nothing and is still delivered.
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CDShowCSCFilter::CheckInputType(const CMediaType* in) {
    const BITMAPINFOHEADER* header = getVideoInfoBitmap(*in);
    if (!header || in->majortype != MEDIATYPE_Video) {
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    return transform_.CanTransform(in->subtype, GUID_NULL, header->biWidth, header->biHeight,
                                   getOptimisationLevel());
}

HRESULT CDShowCSCFilter::CheckTransform(const CMediaType* in, const CMediaType* out) {
    if (const HRESULT hr = CheckInputType(in); FAILED(hr)) {
        return hr;
    }
    const auto [width, height] = getImageSize(*in);
    const BITMAPINFOHEADER* header = getVideoInfoBitmap(*out);
    // The picture can be turned over but not scaled: 640 by 480 may become 640 by -480, but not
    // 320 by 240.
    if (!header || header->biWidth != width || std::llabs(header->biHeight) != std::llabs(height) ||
        !targetsWholeFrame(*out, *header)) {
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    return transform_.CanTransform(in->subtype, out->subtype, header->biWidth, header->biHeight,
                                   getOptimisationLevel());
}

HRESULT CDShowCSCFilter::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
    return requestBuffers(*this, *allocator, *request, false);
}

HRESULT CDShowCSCFilter::GetMediaType(int position, CMediaType* out) {
    if (!input().IsConnected()) {
        return E_UNEXPECTED;
    }
    if (position < 0) {
        return E_INVALIDARG;
    }
    GUID subtype{};
    int32_t width = 0;
    int32_t height = 0;
    REFERENCE_TIME frameDuration = 0;
    if (FAILED(extractVideoInfo(*input().CurrentMediaType(), subtype, width, height, frameDuration))) {
        return E_UNEXPECTED;
    }
    uint32_t count = 0;
    tTaskMem<GUID> subtypes;
    const HRESULT hr =
        transform_.GetOutputSubtypes(subtype, width, height, getOptimisationLevel(), &count, subtypes.put());
    if (FAILED(hr)) {
        return hr;
    }
    // With RGB32 input the table has five outputs, so positions 0 to 4 are offered and 5 ends the
    // list. An empty list is a null pointer and ends here too, before it is indexed.
    if (std::cmp_greater_equal(position, count)) {
        return VFW_S_NO_MORE_ITEMS;
    }
    // Frees the format block that `out` may still hold, and only now, so that the failures above
    // leave `out` as it was.
    FreeMediaType(*out);
    return makeVideoMediaType(*out, subtypes.get()[position], width, height, frameDuration, false);
}
