#include "dsbase/Aggregatable.h"

#include <algorithm>
#include <climits>

namespace {

// The count during destruction: so far from zero that a reference taken and dropped by a destructor can't
// delete the object again, and negative so that tryAddRef refuses.
constexpr long kDying = LONG_MIN / 2;

}  // namespace

HRESULT CAggregatable::NonDelegatingQueryInterface(REFIID iid, void** out) {
    if (!out) {
        return E_POINTER;
    }
    if (iid == IID_IUnknown) {
        return GetInterface(nonDelegatingUnknown(), out);
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG CAggregatable::NonDelegatingAddRef() {
    return std::max(++references_, 1L);
}

ULONG CAggregatable::NonDelegatingRelease() {
    if (const long left = --references_; left != 0) {
        return std::max(left, 1L);
    }
    references_ = kDying;
    delete this;
    return 0;
}

bool CAggregatable::tryAddRef() noexcept {
    for (long count = references_; count > 0;) {
        if (references_.compare_exchange_weak(count, count + 1)) {
            return true;
        }
    }
    return false;
}
