// The rig as an in-process COM server, for a program that knows nothing of it. Once registered it is a camera
// like any other, and opening that camera also puts the recording stand-ins in place for the process.

#include <olectl.h>

#include "rig/AviStandIns.h"
#include "rig/CameraSettings.h"
#include "rig/LastingClock.h"
#include "rig/VideoControl.h"
#include "vnbase/api/Guid.h"
#include "win32/Guarded.h"
#include "win32/ModuleFile.h"
#include "win32/Strings.h"

namespace {

constexpr CLSID kCameraClass = vnbase::guid("{6D5AFFFF-3C41-4E7B-8F20-9B1E7C44A2D0}");
constexpr int kWidth = 320;
constexpr int kHeight = 240;

// Colour bars that drift to the left.
void paintBars(uint32_t number, std::span<BYTE> frame) {
    for (size_t i = 0; i < frame.size(); ++i) {
        const size_t bar = (i / 3 % kWidth + 4 * number) / 40;
        frame[i] = (bar >> (i % 3) & 1) != 0 ? 0 : 235;
    }
}

struct sStage {
    sStage() {
        camera.formats = {rig::videoType(MEDIASUBTYPE_RGB24, kWidth, kHeight, 400'000)};
        camera.pace = rig::CCamera::ePace::RealTime;
        camera.paint = paintBars;
    }

    rig::CCamera camera{rig::CCamera::kUnlisted};
    rig::CVideoControl videoControl{camera};
    rig::CCameraSettings settings{camera};
    rig::CAviStandIns recorder;
    rig::CLastingClock clock;
};

std::wstring classKey() {
    return win32_utils::concat(L"CLSID\\", kCameraClass);
}

bool setServerValue(const wchar_t* name, const std::wstring& text) {
    return RegSetKeyValueW(HKEY_CLASSES_ROOT, (classKey() + L"\\InprocServer32").c_str(), name, REG_SZ,
                           text.c_str(), (text.size() + 1) * sizeof(wchar_t)) == ERROR_SUCCESS;
}

}  // namespace

extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    if (clsid != kCameraClass) {
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    return guarded([&] {
        // Never destroyed: that would call COM while this DLL is being unloaded.
        static sStage& stage = *new sStage;
        return rig::makeClassFactory([](IUnknown*) { return stage.camera.createFilter().detach(); })
            ->QueryInterface(iid, out);
    });
}

extern "C" HRESULT DllRegisterServer() {
    return guarded([] {
        rig::CListedFilter::purge();
        rig::listFilter(CLSID_VideoInputDeviceCategory, kCameraClass, L"Rig Camera");
        const bool done =
            setServerValue(nullptr, win32_utils::getModuleFileName(GetModuleHandleW(L"MorvaneRig.dll"))) &&
            setServerValue(L"ThreadingModel", L"Both");
        return done ? S_OK : SELFREG_E_CLASS;
    });
}

extern "C" HRESULT DllUnregisterServer() {
    return guarded([] {
        rig::CListedFilter::purge();
        RegDeleteTreeW(HKEY_CLASSES_ROOT, classKey().c_str());
        return S_OK;
    });
}
