#pragma once

#include "vnbase/api/Guid.h"

class CMediaType;

// A whole transform filter as one callback object, implemented by the caller. The checks come on the thread
// that connects, and on the streaming thread when a sample changes its type; success accepts.
struct IMediaTransformCB : IUnknown {
    // Fills `out`, on the streaming thread. S_OK delivers it, S_FALSE drops it, a failure ends the stream
    // with EC_ERRORABORT.
    virtual HRESULT Transform(IBaseFilter* filter, IMediaSample* in, IMediaSample* out) = 0;
    // Never called; it keeps the later operations in their slots.
    virtual HRESULT reserved() = 0;
    // Asked only about video types.
    virtual HRESULT CheckInputType(const CMediaType* in) = 0;
    // The output types for `in` from position 0, then VFW_S_NO_MORE_ITEMS.
    virtual HRESULT GetMediaType(int position, const CMediaType* in, CMediaType* out) = 0;
    virtual HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) = 0;
    // On the thread that starts or stops the graph; a failure fails that.
    virtual HRESULT StartStreaming(const CMediaType* in, const CMediaType* out) = 0;
    virtual HRESULT StopStreaming() = 0;
};

// A filter that leaves all its work to a client.
struct IMediaSampleTransform : IUnknown {
    // The filter holds the client. VFW_E_ALREADY_CONNECTED while its input is connected.
    virtual HRESULT SetCallback(IMediaTransformCB* callback) = 0;
    virtual HRESULT GetCallback(IMediaTransformCB** callback) = 0;
};

VN_DECLARE_IID(IMediaTransformCB, "{5924216B-DBAB-44CA-8454-3DCCC0F83457}")
VN_DECLARE_IID(IMediaSampleTransform, "{35BAD284-4BDE-47CB-80A9-0CEA28FF213C}")
