#include "vnbase/sink/TimeStampCB.h"

#include <algorithm>
#include <utility>

#include "dsbase/MediaType.h"
#include "vnbase/media/VideoMediaTypes.h"

namespace vnbase {

HRESULT CTimeStampCB::NonDelegatingQueryInterface(REFIID iid, void** out) {
    if (iid == iidOf<IMediaSampleGrabberCB>()) {
        return GetInterface<IMediaSampleGrabberCB>(this, out);
    }
    return CImplements::NonDelegatingQueryInterface(iid, out);
}

void CTimeStampCB::rewrite(sTimeline& line, bool gapless, LONGLONG& start, LONGLONG& stop) const {
    const LONGLONG duration = stop - start;
    if (gapless) {
        start = started_ ? line.last : start;
        line.last = start + duration;
    } else {
        if (line.resync.exchange(false)) {
            line.offset += start - line.last - duration;
        }
        line.last = start;
        start -= line.offset;
    }
    stop = start + duration;
}

// The platform gives such a sample a stop one tick after its start. In the gapless mode that would pack the
// samples onto consecutive ticks, so it lasts a frame of the format or, where the format has no frame time,
// until this start from the previous one. A first sample whose duration can't be known yet takes that of the
// next.
LONGLONG CTimeStampCB::durationWithoutStop(LONGLONG start) {
    const LONGLONG sincePrevious = previousStart_ && started_ ? start - *previousStart_ : 0;
    const LONGLONG duration = formatDuration_ > 0 ? formatDuration_ : sincePrevious;
    if (std::exchange(lastHasNoDuration_, duration <= 0) && duration > 0) {
        sampleTimes_.last += duration;
    }
    return std::max<LONGLONG>(duration, 0);
}

void CTimeStampCB::takeFormat(const AM_MEDIA_TYPE* type) {
    GUID subtype;
    int32_t width;
    int32_t height;
    REFERENCE_TIME duration = 0;
    if (type && extractVideoInfo(*type, subtype, width, height, duration) == S_OK) {
        formatDuration_ = duration;
    }
}

HRESULT CTimeStampCB::SampleCB(IBaseFilter*, IMediaSample* sample) {
    const bool gapless = gapless_;
    if (tMediaTypePtr changed; sample->GetMediaType(changed.put()) == S_OK) {
        takeFormat(changed.get());
    }
    LONGLONG start = 0;
    LONGLONG stop = 0;
    if (const HRESULT timed = sample->GetTime(&start, &stop); timed != VFW_E_SAMPLE_TIME_NOT_SET) {
        const LONGLONG received = start;
        if (gapless && timed == VFW_S_NO_STOP_TIME) {
            stop = start + durationWithoutStop(start);
        } else {
            lastHasNoDuration_ = false;
        }
        previousStart_ = received;
        rewrite(sampleTimes_, gapless, start, stop);
        sample->SetTime(&start, timed == VFW_S_NO_STOP_TIME ? nullptr : &stop);
    }
    if (sample->GetMediaTime(&start, &stop) != VFW_E_MEDIA_TIME_NOT_SET) {
        rewrite(mediaTimes_, gapless, start, stop);
        sample->SetMediaTime(&start, &stop);
    }
    started_ = true;
    return S_OK;
}

HRESULT CTimeStampCB::GetMediaType(int position, CMediaType* type) {
    if (!type) {
        return E_POINTER;
    }
    if (position != 0) {
        return position < 0 ? E_INVALIDARG : VFW_S_NO_MORE_ITEMS;
    }
    *type = CMediaType();
    type->majortype = MEDIATYPE_Video;
    type->bFixedSizeSamples = TRUE;
    type->lSampleSize = 1;
    return S_OK;
}

HRESULT CTimeStampCB::CheckMediaType(const CMediaType* type) {
    if (!type) {
        return E_POINTER;
    }
    return type->majortype == MEDIATYPE_Video ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CTimeStampCB::StartStreaming(const AM_MEDIA_TYPE* type) {
    started_ = false;
    formatDuration_ = 0;
    takeFormat(type);
    previousStart_.reset();
    lastHasNoDuration_ = false;
    for (sTimeline* line : {&sampleTimes_, &mediaTimes_}) {
        line->resync = false;
        line->last = 0;
        line->offset = 0;
    }
    return S_OK;
}

void CTimeStampCB::resync() {
    sampleTimes_.resync = true;
    mediaTimes_.resync = true;
}

}  // namespace vnbase
