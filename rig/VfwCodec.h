#pragma once

#include <array>

#include "rig/Faults.h"

namespace rig {

// A Video for Windows codec that is installed in this process, and so listed among the system's video
// compressors, for the life of this object. It has a state and a dialog. It compresses RGB frames into frames
// of the same format, each byte XORed with the first byte of the state of the handle that compresses, so that
// a recording shows which settings it was made with. Only one may exist at a time, and it must outlive the
// handles on it.
class CVfwCodec {
public:
    using tState = std::array<BYTE, 4>;

    static constexpr const wchar_t* kName = L"Rig VfW Codec";
    static constexpr tState kFirstState{1, 2, 3, 4};  // each handle has a state of its own
    static constexpr tState kStateFromDialog{9, 8, 7, 6};

    CVfwCodec();
    ~CVfwCodec();

    // The calls are "DRV_OPEN" (for compression), "ICM_CONFIGURE", "ICM_GETSTATE" and "ICM_SETSTATE". A
    // failure of the last three is ICERR_UNSUPPORTED.
    CFaults faults;
};

}  // namespace rig
