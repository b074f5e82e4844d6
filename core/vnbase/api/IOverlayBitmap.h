#pragma once

#include "vnbase/api/Guid.h"

// Implemented by the caller. It needs no IID, is called outside the filter's lock, and its results are
// ignored.
struct IOverlayBitmapCB : IUnknown {
    // Each sample, on the streaming thread, before the overlay is drawn.
    virtual HRESULT SampleCB(IBaseFilter* filter, IMediaSample* sample) = 0;
    // Before SampleCB, for a sample that changes the type. `changed` is 1.
    virtual HRESULT MediaTypeChanged(uint8_t changed, AM_MEDIA_TYPE* type) = 0;
    // On the thread that starts or stops the graph.
    virtual HRESULT StartStreaming(const AM_MEDIA_TYPE* type) = 0;
    virtual HRESULT StopStreaming() = 0;
};

// A filter that draws the caller's picture into each frame, except where that picture has the key colour.
// Any thread may call.
struct IOverlayBitmap : IUnknown {
    // 1 keeps the filter from drawing, so that the overlay can be changed whole; any other value lets it draw
    // again. The calls pair up on one thread.
    virtual HRESULT Lock(BOOL lock) = 0;
    // Pixels in the format and size of the frames, or null. They stay the caller's and are not copied.
    virtual HRESULT SetOverlayBuffer(BYTE* pixels) = 0;
    // No reference is added: the caller keeps the callback alive while it is set.
    virtual HRESULT SetCallback(IOverlayBitmapCB* callback) = 0;
    // For 8-bit frames the red component is the key.
    virtual HRESULT SetKeyColour(COLORREF key) = 0;
    // A subtype to accept besides the format class; at first RGB24. VFW_E_ALREADY_CONNECTED once the input
    // is.
    virtual HRESULT SetOverlaySubtype(const GUID& subtype) = 0;
    virtual HRESULT GetOverlaySubtype(GUID* subtype) = 0;
    // The overlay is drawn only while this is exactly 1.
    virtual HRESULT SetEnable(uint8_t enable) = 0;
    virtual HRESULT GetEnable(uint8_t* enable) = 0;
    // Which subtypes are accepted: 0 RGB and grey, 1 grey, 2 RGB, any other value none.
    virtual HRESULT SetFormatClass(uint32_t formatClass) = 0;
    virtual HRESULT GetFormatClass(uint32_t* formatClass) = 0;
    // A copy, for FreeMediaType, of the input's type; VFW_E_NOT_CONNECTED when it has none.
    virtual HRESULT GetConnectedMediaType(AM_MEDIA_TYPE* type) = 0;
};

VN_DECLARE_IID(IOverlayBitmap, "{FD5110A2-8EBE-11CE-8183-00AA00577DA1}")
