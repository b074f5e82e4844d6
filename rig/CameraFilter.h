#pragma once

#include <thread>

#include "rig/Camera.h"
#include "rig/MediumPins.h"

namespace rig {

class CCapturePin;

// The DirectShow filter of a CCamera.
class CCameraFilter final : public CBaseFilter {
public:
    CCameraFilter(CCamera& camera, const CLSID& clsid);
    ~CCameraFilter() override;

    CBaseOutputPin& output();

    int GetPinCount() override { return input_ ? 2 : 1; }
    CBasePin* GetPin(int index) override;
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

    HRESULT GetClassID(CLSID* clsid) override;
    HRESULT Stop() override;
    HRESULT Pause() override;
    HRESULT Run(REFERENCE_TIME start) override;
    HRESULT GetState(DWORD timeoutMs, FILTER_STATE* state) override;
    HRESULT SetSyncSource(IReferenceClock* clock) override;
    HRESULT EnumPins(IEnumPins** pins) override;
    HRESULT QueryFilterInfo(FILTER_INFO* info) override;
    HRESULT JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;

private:
    HRESULT onStart() override;
    HRESULT onStop() override;

    void setRunning(bool running);
    void stream();
    HRESULT sendFrame(uint32_t number, const std::optional<CMediaType>& newFormat);

    CCamera& camera_;
    const std::unique_ptr<CCapturePin> output_;
    std::optional<CMediumInputPin> input_;
    std::vector<tComPtr<IUnknown>> parts_;

    // The format that the camera was connected with, once downstream has asked for another layout of it.
    // Only the streaming thread uses it.
    std::optional<CMediaType> offered_;

    std::thread thread_;
    // Guarded by the camera's mutex.
    bool running_ = false;
    bool stopping_ = false;
};

}  // namespace rig
