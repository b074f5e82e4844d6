#include "filters/OverlayBitmap.h"

#include <algorithm>

#include "filters/ConversionTable.h"
#include "filters/FilterSupport.h"
#include "filters/OptimisationLevel.h"
#include "filters/pixel/OverlayDrawing.h"
#include "vnbase/api/ObjectIds.h"
#include "vnbase/media/ColourFormats.h"
#include "vnbase/media/VideoMediaTypes.h"
#include "win32/Guarded.h"

using namespace filterutils;
using namespace vnbase;

namespace {

constexpr uint32_t kRgbAndGrey = 0;
constexpr uint32_t kGreyOnly = 1;
constexpr uint32_t kRgbOnly = 2;

std::optional<ePixelFormat> drawingFormatOf(const GUID& subtype) {
    return isSameSubtype(subtype, kSubtypeY800) ? ePixelFormat::Grey8 : pixelFormatOf(subtype);
}

bool isInFormatClass(const GUID& subtype, uint32_t formatClass) {
    const auto format = drawingFormatOf(subtype);
    return format && (formatClass == kRgbAndGrey ||
                      formatClass == (format == ePixelFormat::Grey8 ? kGreyOnly : kRgbOnly));
}

bool hasPlainGreyPalette(const CMediaType& type) {
    const auto palette = getGreyPalette(type);
    return !palette.empty() && std::ranges::none_of(palette, &RGBQUAD::rgbReserved);
}

}  // namespace

CUnknown* COverlayBitmap::CreateInstance(IUnknown* outer, HRESULT* result) {
    return newFilter<COverlayBitmap>(outer, result);
}

COverlayBitmap::COverlayBitmap(IUnknown* outer) : CImplements(outer, CLSID_OverlayBitmap, true) {}

COverlayBitmap::sSettings COverlayBitmap::settings() const {
    const std::scoped_lock lock(settingsLock_);
    return settings_;
}

template <class T>
HRESULT COverlayBitmap::set(T sSettings::*field, const std::type_identity_t<T>& value) {
    const std::scoped_lock lock(settingsLock_);
    settings_.*field = value;
    return S_OK;
}

HRESULT COverlayBitmap::Lock(BOOL lock) {
    if (lock == 1) {
        drawingLock_.lock();
    } else {
        drawingLock_.unlock();
    }
    return S_OK;
}

HRESULT COverlayBitmap::SetOverlayBuffer(BYTE* pixels) {
    const std::scoped_lock lock(settingsLock_);
    settings_.overlay = pixels;
    // Before the input is connected the caller can't know the frame size: the connection tells it.
    settings_.overlaySize = input().IsConnected() ? frameSize() : 0;
    return S_OK;
}

void COverlayBitmap::onInputConnected() {
    // A caller who connects the input anew knows of the frame size that it agreed.
    set(&sSettings::overlaySize, frameSize());
}

HRESULT COverlayBitmap::SetCallback(IOverlayBitmapCB* callback) {
    return set(&sSettings::callback, callback);
}

HRESULT COverlayBitmap::SetKeyColour(COLORREF key) {
    return set(&sSettings::key, key);
}

HRESULT COverlayBitmap::SetOverlaySubtype(const GUID& subtype) {
    return input().IsConnected() ? VFW_E_ALREADY_CONNECTED : set(&sSettings::overlaySubtype, subtype);
}

HRESULT COverlayBitmap::GetOverlaySubtype(GUID* subtype) {
    return storeResult(subtype, settings().overlaySubtype);
}

HRESULT COverlayBitmap::SetEnable(uint8_t enable) {
    return set(&sSettings::enable, enable);
}

HRESULT COverlayBitmap::GetEnable(uint8_t* enable) {
    return storeResult(enable, settings().enable);
}

HRESULT COverlayBitmap::SetFormatClass(uint32_t formatClass) {
    return set(&sSettings::formatClass, formatClass);
}

HRESULT COverlayBitmap::GetFormatClass(uint32_t* formatClass) {
    return storeResult(formatClass, settings().formatClass);
}

HRESULT COverlayBitmap::GetConnectedMediaType(AM_MEDIA_TYPE* type) {
    return input().ConnectionMediaType(type);
}

HRESULT COverlayBitmap::CheckInputType(const CMediaType* type) {
    const sSettings now = settings();
    // An unset streaming subtype is GUID_NULL, which matches everything.
    if (type->majortype != MEDIATYPE_Video || !getVideoInfoBitmap(*type) ||
        !isSameSubtype(type->subtype, now.streamingSubtype)) {
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    const bool wanted =
        (now.overlaySubtype != GUID_NULL && isSameSubtype(type->subtype, now.overlaySubtype)) ||
        isInFormatClass(type->subtype, now.formatClass);
    return wanted && (type->subtype != MEDIASUBTYPE_RGB8 || hasPlainGreyPalette(*type))
               ? S_OK
               : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT COverlayBitmap::CheckTransform(const CMediaType* in, const CMediaType* out) {
    if (const HRESULT hr = CheckInputType(in); FAILED(hr)) {
        return hr;
    }
    const GUID streaming = settings().streamingSubtype;
    const bool alike = (streaming == GUID_NULL || out->subtype == streaming) && out->subtype == in->subtype &&
                       getBitmapInfoHeader(*out) && getImageSize(*out) == getImageSize(*in);
    return alike ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT COverlayBitmap::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
    return requestBuffers(*this, *allocator, *request, true);
}

HRESULT COverlayBitmap::StartStreaming() {
    profiler_.Reset();
    refreshOptimisationLevel();
    if (IOverlayBitmapCB* callback = settings().callback) {
        const auto type = input().CurrentMediaType();
        callback->StartStreaming(type.get());
        set(&sSettings::streamingSubtype, type->subtype);
    }
    return S_OK;
}

HRESULT COverlayBitmap::StopStreaming() {
    set(&sSettings::streamingSubtype, GUID_NULL);
    if (IOverlayBitmapCB* callback = settings().callback) {
        callback->StopStreaming();
    }
    return S_OK;
}

HRESULT COverlayBitmap::Transform(IMediaSample* sample) {
    notify(*sample);
    draw(*sample);
    return S_OK;
}

// The callback is looked up for each call, since it may take itself off during the first.
void COverlayBitmap::notify(IMediaSample& sample) {
    tMediaTypePtr changed;
    if (IOverlayBitmapCB* callback = settings().callback;
        callback && sample.GetMediaType(changed.put()) == S_OK && changed) {
        callback->MediaTypeChanged(1, changed.get());
        set(&sSettings::overlaySize, frameSize());
    }
    if (IOverlayBitmapCB* callback = settings().callback) {
        callback->SampleCB(this, &sample);
    }
}

void COverlayBitmap::draw(IMediaSample& sample) {
    const std::scoped_lock lock(drawingLock_);
    const sSettings now = settings();
    BYTE* frame = nullptr;
    if (now.enable != 1 || !now.overlay || FAILED(sample.GetPointer(&frame)) || !frame) {
        return;
    }
    const LONG size =
        std::min({static_cast<LONG>(frameSize()), static_cast<LONG>(now.overlaySize), sample.GetSize()});
    profiler_.Start();
    if (const auto format = drawingFormatOf(input().CurrentMediaType()->subtype); format && size > 0) {
        drawOverlay(*format, frame, now.overlay, size, now.key);
    }
    profiler_.StopAndReport(GetFilterGraph(), L"OverlayBitmap", nullptr);
}
