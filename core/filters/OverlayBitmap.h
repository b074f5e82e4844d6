#pragma once

#include "dsbase/TransInPlaceFilter.h"
#include "filters/ProfileFilter.h"
#include "vnbase/api/IOverlayBitmap.h"

// Draws the caller's picture into each frame, except where it has the key colour.
class COverlayBitmap final : public CImplements<CTransInPlaceFilter, IOverlayBitmap> {
public:
    static CUnknown* CreateInstance(IUnknown* outer, HRESULT* result);
    explicit COverlayBitmap(IUnknown* outer);

    HRESULT Lock(BOOL lock) override;
    HRESULT SetOverlayBuffer(BYTE* pixels) override;
    HRESULT SetCallback(IOverlayBitmapCB* callback) override;
    HRESULT SetKeyColour(COLORREF key) override;
    HRESULT SetOverlaySubtype(const GUID& subtype) override;
    HRESULT GetOverlaySubtype(GUID* subtype) override;
    HRESULT SetEnable(uint8_t enable) override;
    HRESULT GetEnable(uint8_t* enable) override;
    HRESULT SetFormatClass(uint32_t formatClass) override;
    HRESULT GetFormatClass(uint32_t* formatClass) override;
    HRESULT GetConnectedMediaType(AM_MEDIA_TYPE* type) override;

    HRESULT CheckInputType(const CMediaType* type) override;
    HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
    HRESULT StartStreaming() override;
    HRESULT StopStreaming() override;
    HRESULT Transform(IMediaSample* sample) override;
    void onInputConnected() override;
    // The picture is drawn as one run of bytes, laid out as the input's frames.
    bool acceptsOtherLayouts() const override { return false; }

private:
    struct sSettings {
        IOverlayBitmapCB* callback = nullptr;
        GUID overlaySubtype = MEDIASUBTYPE_RGB24;
        uint32_t formatClass = 0;
        uint8_t enable = 0;
        const BYTE* overlay = nullptr;
        // The frame size that the caller can last have known of: that of the input's connection when the
        // buffer was set, or when the input was last connected, or that of the last type change that the
        // callback was told of. Frames may outgrow its buffer unannounced, also across a stop and a start.
        ULONG overlaySize = 0;
        COLORREF key = 0;
        GUID streamingSubtype = GUID_NULL;
    };

    sSettings settings() const;
    template <class T>
    HRESULT set(T sSettings::*field, const std::type_identity_t<T>& value);

    ULONG frameSize() const { return input().CurrentMediaType()->lSampleSize; }
    void notify(IMediaSample& sample);
    void draw(IMediaSample& sample);

    // Held while a frame is drawn, and by the caller through Lock.
    CCriticalSection drawingLock_;
    CProfileFilter profiler_;

    // Held only to copy values, so that a setter never waits for a frame or for a caller.
    mutable CCriticalSection settingsLock_;
    sSettings settings_;
};
