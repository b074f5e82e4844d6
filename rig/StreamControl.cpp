#include "rig/StreamControl.h"

#include <limits>

namespace rig {
namespace {

constexpr REFERENCE_TIME kCancel = std::numeric_limits<REFERENCE_TIME>::max();

}  // namespace

void CStreamControl::startAt(const REFERENCE_TIME* start, DWORD cookie, bool filterStopped) {
    const std::scoped_lock lock(mutex_);
    if (!start) {
        flowing_ = true;
        start_.reset();
    } else if (*start == kCancel) {
        start_.reset();
    } else {
        start_ = sRequest{*start, cookie};
        if (filterStopped && (!stop_ || stop_->time > *start)) {
            flowing_ = false;
        }
    }
}

void CStreamControl::stopAt(const REFERENCE_TIME* stop, bool sendExtra, DWORD cookie, bool filterStopped) {
    const std::scoped_lock lock(mutex_);
    if (!stop) {
        flowing_ = false;
        stop_.reset();
    } else if (*stop == kCancel) {
        stop_.reset();
    } else {
        stop_ = sRequest{*stop, cookie};
        sendExtra_ = sendExtra;
        if (filterStopped && start_ && start_->time > *stop) {
            flowing_ = true;
        }
    }
}

AM_STREAM_INFO CStreamControl::info() const {
    const std::scoped_lock lock(mutex_);
    AM_STREAM_INFO info{start_ ? start_->time : 0, stop_ ? stop_->time : 0, start_ ? start_->cookie : 0,
                        stop_ ? stop_->cookie : 0, 0};
    info.dwFlags = (start_ ? AM_STREAM_INFO_START_DEFINED : 0) | (stop_ ? AM_STREAM_INFO_STOP_DEFINED : 0) |
                   (flowing_ ? 0 : AM_STREAM_INFO_DISCARDING) |
                   (stop_ && sendExtra_ ? AM_STREAM_INFO_STOP_SEND_EXTRA : 0);
    return info;
}

bool CStreamControl::passes(REFERENCE_TIME time) {
    const std::scoped_lock lock(mutex_);
    const bool startDue = start_ && start_->time <= time;
    const bool stopDue = stop_ && stop_->time <= time;
    bool extra = false;
    if (startDue && stopDue) {
        // The later one has the last word, and on a tie that is the stop.
        flowing_ = stop_->time < start_->time;
    } else if (startDue) {
        flowing_ = true;
    } else if (stopDue) {
        extra = flowing_ && sendExtra_;
        flowing_ = false;
    }
    if (startDue) {
        start_.reset();
    }
    if (stopDue) {
        stop_.reset();
    }
    return flowing_ || extra;
}

}  // namespace rig
