#pragma once

#include <array>

#include "rig/Camera.h"

namespace rig {

// Gives a camera IAMVideoProcAmp and IAMCameraControl with all 17 properties, and IAMAnalogVideoDecoder.
// Their calls fail through the camera's faults.
class CCameraSettings {
public:
    static constexpr LONG kAuto = CameraControl_Flags_Auto;
    static constexpr LONG kManual = CameraControl_Flags_Manual;

    // As a driver does, Set refuses a manual value outside the range with E_INVALIDARG.
    struct sProperty {
        LONG minimum;
        LONG maximum;
        LONG step;
        LONG defaultValue;
        LONG capabilities = kManual;
        LONG value = defaultValue;
        LONG flags = kManual;
        HRESULT getResult = S_OK;  // E_PROP_ID_UNSUPPORTED for a property that the camera lacks
        HRESULT setResult = S_OK;  // what Set answers for a value that it takes: S_OK or another success code

        bool operator==(const sProperty&) const = default;
    };

    explicit CCameraSettings(CCamera& camera);
    CCameraSettings(const CCameraSettings&) = delete;

    // By VideoProcAmpProperty.
    std::array<sProperty, 10> procAmp{{
        {0, 255, 1, 128},                         // brightness
        {0, 100, 1, 50},                          // contrast
        {-180, 180, 1, 0},                        // hue
        {0, 200, 1, 100},                         // saturation
        {0, 14, 1, 4},                            // sharpness
        {1, 500, 1, 100},                         // gamma
        {0, 1, 1, 1},                             // colour enable
        {2800, 6500, 10, 4600, kAuto | kManual},  // white balance
        {0, 2, 1, 0},                             // backlight compensation
        {0, 63, 1, 16, kAuto | kManual},          // gain
    }};
    // By CameraControlProperty.
    std::array<sProperty, 7> cameraControl{{
        {-170, 170, 1, 0},                  // pan
        {-30, 90, 1, 0},                    // tilt
        {-180, 180, 90, 0},                 // roll
        {10, 600, 1, 50},                   // zoom
        {-13, 0, 1, -6, kAuto | kManual},   // exposure
        {14, 160, 1, 28, kAuto | kManual},  // iris
        {0, 250, 5, 60, kAuto | kManual},   // focus
    }};
    LONG vcrLocking = 0;
    LONG signalLocked = 1;
};

}  // namespace rig
