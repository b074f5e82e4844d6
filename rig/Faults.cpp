/*
 * Keeps a count and a scripted result per call name, and one countdown across all names, under a
 * single mutex.
 */
#include "rig/Faults.h"

namespace rig {

void CFaults::fail(std::string call, HRESULT hr) {
    const std::scoped_lock lock(mutex_);
    calls_[std::move(call)].result = hr;
}

void CFaults::failNth(size_t number) {
    const std::scoped_lock lock(mutex_);
    // failNth(2) stores 3: two checks pass and the third fails.
    untilFailure_ = number + 1;
    struck_.clear();
}

std::string CFaults::struck() const {
    const std::scoped_lock lock(mutex_);
    return struck_;
}

size_t CFaults::count(std::string_view call) const {
    const std::scoped_lock lock(mutex_);
    const auto entry = calls_.find(call);
    return entry != calls_.end() ? entry->second.count : 0;
}

HRESULT CFaults::check(std::string_view call) {
    const std::scoped_lock lock(mutex_);
    sCall& entry = calls_[std::string(call)];
    ++entry.count;
    // The countdown goes first, so its E_FAIL replaces the scripted result for that call.
    if (untilFailure_ != 0 && --untilFailure_ == 0) {
        struck_ = call;
        return E_FAIL;
    }
    return entry.result;
}

}  // namespace rig
