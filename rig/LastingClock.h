#pragma once

#include "rig/Registration.h"

namespace rig {

// While this exists, all graphs share one system clock that is never destroyed. Wine's clock hangs for good
// when it is released just after its timer thread was started, as happens when a graph runs only for a few
// frames.
class CLastingClock {
public:
    CLastingClock()
        : served_(CLSID_SystemClock, [clock = create()](IUnknown*) { return tComPtr(clock).detach(); }) {}

private:
    static IUnknown* create() {
        tComPtr<IReferenceClock> clock;
        createInstance(CLSID_SystemClock, clock);
        return clock.detach();
    }

    const CServedClass served_;
};

}  // namespace rig
