#pragma once

#include "vnbase/api/Guid.h"

class CMediaType;

// The client of a sample grabber, implemented by the caller. Every call comes under the grabber's lock; the
// client may call the grabber, but must not stop the graph or wait for a thread that does.
struct IMediaSampleGrabberCB : IUnknown {
    // Each sample, on the streaming thread. S_OK passes it on, S_FALSE drops it, a failure goes upstream.
    virtual HRESULT SampleCB(IBaseFilter* grabber, IMediaSample* sample) = 0;
    // The preferred types from position 0, then VFW_S_NO_MORE_ITEMS. This and the check are asked only while
    // the grabber's list of accepted types is empty.
    virtual HRESULT GetMediaType(int position, CMediaType* type) = 0;
    // Success accepts the video type.
    virtual HRESULT CheckMediaType(const CMediaType* type) = 0;
    // On the thread that starts or stops the graph; a failure fails that.
    virtual HRESULT StartStreaming(const AM_MEDIA_TYPE* type) = 0;
    virtual HRESULT StopStreaming() = 0;
};

// A filter that shows each sample to a client. Any thread may call; changes wait for the current sample.
struct IMediaSampleGrabber : IUnknown {
    // A copy, for FreeMediaType, of the type that the input last agreed on.
    virtual HRESULT GetConnectedMediaType(AM_MEDIA_TYPE* type) = 0;
    // The grabber holds the client. Null clears it.
    virtual HRESULT SetCallback(IMediaSampleGrabberCB* callback) = 0;
    virtual HRESULT GetCallback(IMediaSampleGrabberCB** callback) = 0;
    // Appends copies of `count` types. An entry without a format block accepts any size.
    virtual HRESULT AddAcceptedMediaTypes(const AM_MEDIA_TYPE* types, int count) = 0;
    virtual HRESULT ClearAcceptedMediaTypes() = 0;
    // Whether the client writes into the samples. Set it before the pins are connected.
    virtual HRESULT SetModifiesData(bool modifies) = 0;
};

namespace vnbase {

// The client that closes the gaps in the times of a recording.
struct IDSTimeStampFilter : IMediaSampleGrabberCB {
    // Lets the next sample follow the last one directly. Any thread may call.
    virtual void resync() = 0;
};

// Offered by a gate filter, which passes the offer on to a client that implements this too.
struct IGateFilter : IUnknown {
    // A recording sink, while it is being attached, offers its front filter its IDSTimeStampFilter. Answering
    // 0 takes it over: the sink then no longer calls it. `noSubtype` is true when the sink has no subtype
    // set.
    virtual uint32_t offerSinkCallback(IMediaSampleGrabberCB* callback, bool noSubtype) = 0;
};

}  // namespace vnbase

VN_DECLARE_IID(IMediaSampleGrabberCB, "{53304648-53CC-424F-B603-30C9BF4D6D77}")
VN_DECLARE_IID(IMediaSampleGrabber, "{8328BE70-AE86-4685-85F7-7EC2B3C9415E}")
VN_DECLARE_IID(vnbase::IDSTimeStampFilter, "{4E5B0AC3-5BC5-4AC7-A0AF-2525DEE676C7}")
VN_DECLARE_IID(vnbase::IGateFilter, "{CE2DE5BC-A4E1-4E5E-9976-8215DD5205E4}")
