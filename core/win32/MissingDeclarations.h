#pragma once

#include <windows.h>
#include <dshow.h>
#include <ks.h>

// What the library needs of DirectShow and MinGW-w64 declares only for users of the platform's filter kit, or
// not at all.

inline constexpr GUID CLSID_NullRenderer{
    0xC1F400A4, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};

// The pin of a kernel-streaming filter, as far as its first method; the others are never called.
struct IKsPin : IUnknown {
    // A task-allocator block: the header, then its REGPINMEDIUMs.
    virtual HRESULT KsQueryMediums(KSMULTIPLE_ITEM** mediums) = 0;
};
__CRT_UUID_DECL(IKsPin, 0xB61178D1, 0xA2D9, 0x11CF, 0x9E, 0x53, 0x00, 0xAA, 0x00, 0xA2, 0x16, 0xA1)
