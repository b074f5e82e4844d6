/*
 * Camera control calls read and write the public fields of the model directly, so a test can
 * prepare answers or inspect the mode that was set, even while the filter is in use. The pin
 * argument is ignored, so all pins share one mode. Parts are made by a factory in the camera's
 * list and borrow the model and the faults, which must outlive them.
 */
#include "rig/VideoControl.h"

#include <algorithm>

#include "win32/Guarded.h"

namespace rig {
namespace {

class CVideoControlPart final : public CImplements<CUnknown, IAMVideoControl> {
public:
    CVideoControlPart(IUnknown* outer, CVideoControl& model, CFaults& faults)
        : CImplements(outer), model_(model), faults_(faults) {}

    HRESULT GetCaps(IPin*, LONG* caps) override {
        return faults_.run("IAMVideoControl::GetCaps", [&] { return storeResult(caps, model_.caps); });
    }
    HRESULT SetMode(IPin*, LONG mode) override {
        // Here the model is the destination, so GetMode returns this value from now on.
        return faults_.run("IAMVideoControl::SetMode", [&] { return storeResult(&model_.mode, mode); });
    }
    HRESULT GetMode(IPin*, LONG* mode) override {
        return faults_.run("IAMVideoControl::GetMode", [&] { return storeResult(mode, model_.mode); });
    }
    HRESULT GetCurrentActualFrameRate(IPin*, LONGLONG* duration) override {
        return faults_.run("IAMVideoControl::GetCurrentActualFrameRate",
                           [&] { return storeResult(duration, kFrameDuration); });
    }
    HRESULT GetMaxAvailableFrameRate(IPin*, LONG, SIZE, LONGLONG* duration) override {
        // Half the duration means twice the normal frame rate.
        return faults_.run("IAMVideoControl::GetMaxAvailableFrameRate",
                           [&] { return storeResult(duration, kFrameDuration / 2); });
    }
    HRESULT GetFrameRateList(IPin*, LONG, SIZE, LONG* length, LONGLONG** list) override {
        return faults_.run("IAMVideoControl::GetFrameRateList", [&] {
            const auto& durations = model_.frameDurations;
            *list = nullptr;
            // With no durations the call still succeeds, giving a null list and a length of 0.
            if (!durations.empty()) {
                auto block = allocateTaskMem<LONGLONG>(durations.size());
                if (!block) {
                    // The list is already null here, and the length is left unwritten.
                    return E_OUTOFMEMORY;
                }
                std::ranges::copy(durations, block.get());
                *list = block.detach();
            }
            return storeResult(length, static_cast<LONG>(durations.size()));
        });
    }

private:
    CVideoControl& model_;
    CFaults& faults_;
};

}  // namespace

CVideoControl::CVideoControl(CCamera& camera) {
    camera.parts.push_back([this, &camera](IUnknown* outer) {
        return asUnknown(new CVideoControlPart(outer, *this, camera.faults));
    });
}

}  // namespace rig
