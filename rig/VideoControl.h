#pragma once

#include "rig/Camera.h"

namespace rig {

// Gives a camera IAMVideoControl. Its calls fail through the camera's faults.
class CVideoControl {
public:
    explicit CVideoControl(CCamera& camera);
    CVideoControl(const CVideoControl&) = delete;

    LONG caps = VideoControlFlag_FlipHorizontal | VideoControlFlag_FlipVertical |
                VideoControlFlag_ExternalTriggerEnable;
    LONG mode = 0;
    std::vector<LONGLONG> frameDurations{kFrameDuration,
                                         2 * kFrameDuration};  // none: the list comes out null
};

}  // namespace rig
