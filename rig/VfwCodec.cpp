/*
 * A single driver procedure serves every handle on the codec. Opening allocates an sInstance and
 * returns its address, which comes back as the id of later messages and is deleted on close, so
 * each handle keeps its own state. The procedure has no other link to the CVfwCodec object, so it
 * reaches the faults through a global pointer that the constructor sets and the destructor clears.
 */
#include "rig/VfwCodec.h"

#include <mmsystem.h>
#include <vfw.h>

#include <algorithm>
#include <cstdlib>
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

// A query only asks whether there is a dialog, so it succeeds without touching the state. A real
// request acts as if the user had confirmed the dialog at once.
LRESULT configure(sInstance& instance, bool queryOnly) {
    if (!queryOnly) {
        instance.state = CVfwCodec::kStateFromDialog;
    }
    return ICERR_OK;
}

// Like many real drivers, it copies its whole state whatever size it is told.
LRESULT copyState(void* to, const void* from) {
    // With a null pointer nothing is copied and only the size comes back, which is how a caller
    // learns how much room the state needs.
    if (to && from) {
        std::memcpy(to, from, sizeof(CVfwCodec::tState));
    }
    return sizeof(CVfwCodec::tState);
}

bool isRgb(const BITMAPINFOHEADER* header) {
    return header && header->biCompression == BI_RGB &&
           (header->biBitCount == 24 || header->biBitCount == 32);
}

LRESULT compressFormat(const BITMAPINFO* in, BITMAPINFO* out) {
    if (!isRgb(&in->bmiHeader)) {
        return ICERR_BADFORMAT;
    }
    if (out) {
        out->bmiHeader = in->bmiHeader;
        out->bmiHeader.biSizeImage =
            in->bmiHeader.biWidth * std::abs(in->bmiHeader.biHeight) * (in->bmiHeader.biBitCount / 8);
    }
    // Without an output format the result is the size that one needs, not a status.
    return out ? ICERR_OK : sizeof(BITMAPINFOHEADER);
}

LRESULT compress(const sInstance& instance, ICCOMPRESS& work) {
    if (!isRgb(work.lpbiInput) || !isRgb(work.lpbiOutput)) {
        return ICERR_BADFORMAT;
    }
    const auto* from = static_cast<const BYTE*>(work.lpInput);
    auto* to = static_cast<BYTE*>(work.lpOutput);
    // The height is negative for a top-down image, hence the absolute value: 64 by -48 at 24 bits
    // gives 64 * 48 * 3 = 9216 bytes.
    const DWORD size =
        work.lpbiInput->biWidth * std::abs(work.lpbiInput->biHeight) * (work.lpbiInput->biBitCount / 8);
    std::transform(from, from + size, to, [mask = instance.state[0]](BYTE byte) { return byte ^ mask; });
    work.lpbiOutput->biSizeImage = size;
    if (work.lpdwFlags) {
        *work.lpdwFlags = AVIIF_KEYFRAME;
    }
    return ICERR_OK;
}

LRESULT CALLBACK driverProc(DWORD_PTR id, HDRVR, UINT message, LPARAM first, LPARAM second) {
    auto* const instance = reinterpret_cast<sInstance*>(id);
    auto* const buffer = reinterpret_cast<void*>(first);
    switch (message) {
        case DRV_OPEN: {
            const auto* request = reinterpret_cast<const ICOPEN*>(second);
            // Only an opening for compression consults the faults, so the codec can still be
            // opened for other purposes while this fault is set. Zero refuses the handle.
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
        case ICM_COMPRESS_QUERY:
            return isRgb(&static_cast<const BITMAPINFO*>(buffer)->bmiHeader) ? ICERR_OK : ICERR_BADFORMAT;
        case ICM_COMPRESS_GET_FORMAT:
            return compressFormat(static_cast<const BITMAPINFO*>(buffer),
                                  reinterpret_cast<BITMAPINFO*>(second));
        case ICM_COMPRESS_GET_SIZE: {
            const auto& header = static_cast<const BITMAPINFO*>(buffer)->bmiHeader;
            return header.biWidth * std::abs(header.biHeight) * (header.biBitCount / 8);
        }
        case ICM_COMPRESS_BEGIN:
        case ICM_COMPRESS_END:
            return ICERR_OK;
        case ICM_COMPRESS:
            return compress(*instance, *static_cast<ICCOMPRESS*>(buffer));
        default:
            // Messages below DRV_USER are the general driver ones, such as loading and enabling,
            // where zero would mean failure.
            return message < DRV_USER ? TRUE : ICERR_UNSUPPORTED;
    }
}

}  // namespace

CVfwCodec::CVfwCodec() {
    // The pointer is tested first, so a second object throws before it installs anything. Its
    // destructor then never runs, and the first object stays installed.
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
