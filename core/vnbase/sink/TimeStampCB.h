#pragma once

#include <atomic>
#include <optional>

#include "dsbase/Unknown.h"
#include "vnbase/api/IMediaSampleGrabber.h"

namespace vnbase {

// Rewrites the times and media times of a recording's samples, so that the file has no hole where the sink
// was paused or, in the gapless mode, anywhere.
class CTimeStampCB final : public CImplements<CUnknown, IDSTimeStampFilter> {
public:
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

    HRESULT SampleCB(IBaseFilter* filter, IMediaSample* sample) override;
    HRESULT GetMediaType(int position, CMediaType* type) override;
    HRESULT CheckMediaType(const CMediaType* type) override;
    HRESULT StartStreaming(const AM_MEDIA_TYPE* type) override;
    HRESULT StopStreaming() override { return S_OK; }
    void resync() override;

    // Any thread may call. It acts from the next sample on.
    void setMode(bool gapless) { gapless_ = gapless; }

private:
    struct sTimeline {
        std::atomic<bool> resync = false;
        LONGLONG last = 0;  // the last start as received; in the gapless mode the last stop as written
        LONGLONG offset = 0;
    };

    void rewrite(sTimeline& line, bool gapless, LONGLONG& start, LONGLONG& stop) const;
    // How long a sample that has only a start lasts in the gapless mode.
    LONGLONG durationWithoutStop(LONGLONG start);
    void takeFormat(const AM_MEDIA_TYPE* type);

    std::atomic<bool> gapless_ = false;
    bool started_ = false;
    // These three are for the samples that have only a start. The duration is 0 when the format gives none.
    REFERENCE_TIME formatDuration_ = 0;
    std::optional<LONGLONG> previousStart_;  // as received
    bool lastHasNoDuration_ = false;
    sTimeline sampleTimes_;
    sTimeline mediaTimes_;
};

}  // namespace vnbase
