/*
 * Pauses and resumes a sink by stopping and starting the stream at an upstream pin, and manages an
 * optional filter in front of the sink's own. Before the chain is connected a mode is only stored,
 * and connectInternal applies it; afterwards setSinkMode acts on the stream at once. During a
 * pause held_ keeps the stream control that was stopped, so that releaseStream can start that same
 * stream again before a disconnect or when a new connect is applied.
 */
#include "vnbase/sink/BaseSinkFilterType.h"

#include <algorithm>
#include <atomic>
#include <limits>

#include "vnbase/api/IDShowPin.h"
#include "vnbase/filter/InnerInterface.h"
#include "vnbase/log/Log.h"

namespace vnbase {
namespace {

constexpr sLogSite kLogNoControlAtConnect{"BaseSinkFilterType", 60};
constexpr sLogSite kLogNoControlAtSetMode{"BaseSinkFilterType", 93};
constexpr const char* kNoStreamControl = "Could not find upstream IAMStreamControl interface. Pausing the "
                                         "sink may not be possible for this device.\n";

// A null time acts at once. Time 0 would wait for the next frame, and a stop and a start that both wait for
// it cancel out, so that a resume without a frame since the pause would bring nothing back.
constexpr const REFERENCE_TIME* kAtOnce = nullptr;
// The largest time itself would cancel the start instead of putting it off.
constexpr REFERENCE_TIME kNever = std::numeric_limits<REFERENCE_TIME>::max() - 1;

DWORD nextCookie() {
    static std::atomic<DWORD> cookie = 0;
    return ++cookie;
}

tComPtr<IDShowPin> firstInputOf(const tComPtr<IDShowFilter>& filter) {
    return filter && filter->getInputPinCount() > 0 ? adopt(filter->getInputPin_(0)) : nullptr;
}

// Whether `filter` is `target`, or holds it as far as the library's sinks tell. Each object is asked once,
// so that a loop among filters that others put together ends as well.
bool leadsTo(IDShowFilter* filter, const tComPtr<IUnknown>& target) {
    // Holding references keeps the address of a freed object from being reused, which would make a
    // new one look already seen.
    std::vector<tComPtr<IUnknown>> seen;
    std::vector<tComPtr<IDShowFilter>> pending{filter};
    while (!pending.empty()) {
        const auto next = std::move(pending.back());
        pending.pop_back();
        // COM gives one IUnknown pointer per object, whichever interface is asked, so these
        // pointers can be compared.
        const auto identity = queryInterface<IUnknown>(next);
        if (identity == target) {
            return true;
        }
        if (!identity || std::ranges::find(seen, identity) != seen.end()) {
            continue;
        }
        seen.push_back(identity);
        if (const auto holder = queryInterface<IHeldFilters>(next)) {
            for (uint32_t index = 0; auto held = adopt(holder->getHeldFilter(index)); ++index) {
                pending.push_back(std::move(held));
            }
        }
    }
    return false;
}

}  // namespace

tComPtr<IDShowPin> CBaseSinkFilterType::firstInputPin() {
    return firstInputOf(firstMember());
}

tComPtr<IAMStreamControl> CBaseSinkFilterType::findStreamControl() {
    for (auto pin = firstInputPin(); pin;) {
        if (auto control = innerInterface<IAMStreamControl>(pin)) {
            return control;
        }
        if (!pin->isConnected()) {
            break;
        }
        // From an input pin the walk crosses to the output pin connected to it, and from an output
        // pin to the first input of the same filter. A filter without an input ends it.
        pin = pin->getDirection() == PINDIR_OUTPUT ? firstInputOf(adopt(pin->getFilter()))
                                                   : adopt(pin->getConnectedPin());
    }
    return nullptr;
}

// Returns the mode that now holds. While connected, this is the old one if no stream control is
// found, if it refuses, or if the mode is neither pause nor run.
uint32_t CBaseSinkFilterType::setSinkMode(uint32_t mode) {
    if (!isChainConnected()) {
        return mode_ = mode;
    }
    const auto control = findStreamControl();
    if (!control) {
        logNote(kLogNoControlAtSetMode, kNoStreamControl);
    } else if (mode == kSinkModePause && mode_ != mode) {
        if (SUCCEEDED(pauseSink(*control))) {
            held_ = control;
            mode_ = mode;
        }
    } else if (mode == kSinkModeRun && mode_ != mode) {
        if (SUCCEEDED(resumeSink(*control))) {
            held_.releaseInterface();
            mode_ = mode;
        }
    }
    return mode_;
}

bool CBaseSinkFilterType::setFrontFilter(IDShowFilter* filter) {
    // A filter that already leads to this sink would close a circle of references, so it is
    // refused and the front filter stays as it was.
    if (filter && leadsTo(filter, queryInterface<IUnknown>(static_cast<IBaseSinkFilterType*>(this)))) {
        return false;
    }
    frontFilter_ = filter;
    return true;
}

IDShowFilter* CBaseSinkFilterType::getHeldFilter(uint32_t index) {
    const auto held = heldFilters();
    // The null past the end is what stops the loop in leadsTo.
    return index < held.size() ? held[index].share() : nullptr;
}

std::vector<tComPtr<IDShowFilter>> CBaseSinkFilterType::heldFilters() const {
    auto held = members();
    if (frontFilter_) {
        held.push_back(frontFilter_);
    }
    return held;
}

void CBaseSinkFilterType::buildChain(IDShowFilterGraph*) {
    if (frontFilter_) {
        pushFront(frontFilter_.get());
    }
}

void CBaseSinkFilterType::connectInternal() {
    // The chain has to be connected first, since findStreamControl walks over connected pins.
    CDynamicFilterChain::connectInternal();
    applyStoredMode();
}

void CBaseSinkFilterType::applyStoredMode() {
    releaseStream();
    const auto control = findStreamControl();
    if (!control) {
        logNote(kLogNoControlAtConnect, kNoStreamControl);
    }
    if (control && mode_ == kSinkModePause && SUCCEEDED(control->StartAt(&kNever, 0))) {
        held_ = control;
    } else {
        // With the mode back at run, a later setSinkMode with pause tries again instead of finding
        // the mode already set.
        mode_ = kSinkModeRun;
    }
}

void CBaseSinkFilterType::disconnectInternal() {
    // The mode itself is left alone, so a paused sink asks for the pause again at the next
    // connect.
    releaseStream();
    CDynamicFilterChain::disconnectInternal();
}

void CBaseSinkFilterType::releaseStream() {
    if (const auto control = std::exchange(held_, nullptr)) {
        control->StartAt(kAtOnce, nextCookie());
    }
}

HRESULT CBaseSinkFilterType::resumeSink(IAMStreamControl& upstream) {
    return upstream.StartAt(kAtOnce, nextCookie());
}

HRESULT CBaseSinkFilterType::pauseSink(IAMStreamControl& upstream) {
    return upstream.StopAt(kAtOnce, FALSE, nextCookie());
}

}  // namespace vnbase
