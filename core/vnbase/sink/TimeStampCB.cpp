#include "vnbase/sink/TimeStampCB.h"

#include "dsbase/MediaType.h"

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

HRESULT CTimeStampCB::SampleCB(IBaseFilter*, IMediaSample* sample) {
    const bool gapless = gapless_;
    LONGLONG start = 0;
    LONGLONG stop = 0;
    if (const HRESULT timed = sample->GetTime(&start, &stop); timed != VFW_E_SAMPLE_TIME_NOT_SET) {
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

HRESULT CTimeStampCB::StartStreaming(const AM_MEDIA_TYPE*) {
    started_ = false;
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
