#pragma once

#include "rig/Faults.h"
#include "rig/Registration.h"

namespace rig {

// While this exists, the AVI Compressor is a stand-in that works as the system's does: bound from a listed
// Video for Windows compressor, it opens a compressor handle of its own for the FourCC of the listing,
// compresses every frame through that handle, and offers the handle's state and dialog through
// IAMVfwCompressDialogs. It must outlive the filters made from it.
class CAviCompressorStandIn {
public:
    CAviCompressorStandIn();

    // The calls are named "IAMVfwCompressDialogs::SetState" and so on.
    CFaults faults;

private:
    const CServedClass served_;
};

}  // namespace rig
