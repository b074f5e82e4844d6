#pragma once

#include <dshow.h>

#include <mutex>
#include <optional>

namespace rig {

// IAMStreamControl's bookkeeping as DirectShow documents it. A start and a stop each wait, side by side, for
// the first frame at or past their time; a new request replaces only the one of its own kind. A null time
// acts at once, the largest time cancels the waiting request, and when one frame passes both times the start
// acts first. A start that waits while the filter is stopped, with no stop before it, holds the stream back
// until its time. Any thread may call.
class CStreamControl {
public:
    void startAt(const REFERENCE_TIME* start, DWORD cookie, bool filterStopped);
    void stopAt(const REFERENCE_TIME* stop, bool sendExtra, DWORD cookie, bool filterStopped);
    AM_STREAM_INFO info() const;

    // Acts on the requests that the frame of that time is due for, and answers whether the frame passes.
    bool passes(REFERENCE_TIME time);

private:
    struct sRequest {
        REFERENCE_TIME time;
        DWORD cookie;
    };

    mutable std::mutex mutex_;
    bool flowing_ = true;
    std::optional<sRequest> start_;
    std::optional<sRequest> stop_;
    bool sendExtra_ = false;
};

}  // namespace rig
