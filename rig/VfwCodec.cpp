#include "rig/VfwCodec.h"

#include <mmsystem.h>
#include <vfw.h>

#include <cstring>
#include <cwchar>
#include <stdexcept>

#include "dsbase/BaseObject.h"

namespace rig {
namespace {

constexpr DWORD kFourCC = MAKEFOURCC('r', 'i', 'g', 'v');

// A driver procedure has no context before it is opened.
CVfwCodec* installed = nullptr;

// A counted object, so that a handle that is never closed shows as a leak.
struct sInstance : CBaseObject {
    CVfwCodec::tState state = CVfwCodec::kFirstState;
};

bool fails(std::string_view call) {
    return FAILED(installed->faults.check(call));
}

LRESULT describe(ICINFO& info) {
    info = {sizeof info, ICTYPE_VIDEO, kFourCC, 0, 1, ICVERSION, L"Rig", {}, {}};
    std::wcscpy(info.szDescription, CVfwCodec::kName);
    return sizeof info;
}

LRESULT configure(sInstance& instance, bool queryOnly) {
    if (!queryOnly) {
        instance.state = CVfwCodec::kStateFromDialog;
    }
    return ICERR_OK;
}

// Like many real drivers, it copies its whole state whatever size it is told.
LRESULT copyState(void* to, const void* from) {
    if (to && from) {
        std::memcpy(to, from, sizeof(CVfwCodec::tState));
    }
    return sizeof(CVfwCodec::tState);
}

LRESULT CALLBACK driverProc(DWORD_PTR id, HDRVR, UINT message, LPARAM first, LPARAM second) {
    auto* const instance = reinterpret_cast<sInstance*>(id);
    auto* const buffer = reinterpret_cast<void*>(first);
    switch (message) {
        case DRV_OPEN: {
            const auto* request = reinterpret_cast<const ICOPEN*>(second);
            const bool refused = request && request->dwFlags == ICMODE_COMPRESS && fails("DRV_OPEN");
            return refused ? 0 : reinterpret_cast<LRESULT>(new sInstance);
        }
        case DRV_CLOSE:
            delete instance;
            return TRUE;
        case ICM_GETINFO:
            return describe(*static_cast<ICINFO*>(buffer));
        case ICM_CONFIGURE:
            return fails("ICM_CONFIGURE") ? ICERR_UNSUPPORTED : configure(*instance, first == -1);
        case ICM_GETSTATE:
            return fails("ICM_GETSTATE") ? ICERR_UNSUPPORTED : copyState(buffer, &instance->state);
        case ICM_SETSTATE:
            return fails("ICM_SETSTATE") ? ICERR_UNSUPPORTED : copyState(&instance->state, buffer);
        default:
            return message < DRV_USER ? TRUE : ICERR_UNSUPPORTED;
    }
}

}  // namespace

CVfwCodec::CVfwCodec() {
    if (installed || !ICInstall(ICTYPE_VIDEO, kFourCC, reinterpret_cast<LPARAM>(driverProc), nullptr,
                                ICINSTALL_FUNCTION)) {
        throw std::runtime_error("the rig could not install its Video for Windows codec");
    }
    installed = this;
}

CVfwCodec::~CVfwCodec() {
    ICRemove(ICTYPE_VIDEO, kFourCC, 0);
    installed = nullptr;
}

}  // namespace rig
