#pragma once

#include "rig/Camera.h"

namespace rig {

// Gives a camera's filter IKsPropertySet, with the properties that a test publishes.
class CVendorProperties {
public:
    struct sProperty {
        GUID set;
        DWORD id;
        std::vector<BYTE> block;  // returned whole, so its size is the returned length
    };

    explicit CVendorProperties(CCamera& camera);
    CVendorProperties(const CVendorProperties&) = delete;

    std::vector<sProperty> published;
};

}  // namespace rig
