#include "codecs/StdDShowCodecFilter.h"

#include "codecs/ObjectSettings.h"
#include "vnbase/error/Errors.h"
#include "vnbase/log/Log.h"
#include "win32/ErrorText.h"

using namespace vnbase;
using win32_utils::getErrorText;

namespace codec_adapter {
namespace {

constexpr sErrorSite kNoPages{1, "DShowCodecImpl", 44};
constexpr sLogSite kLogNotSaved{"StdDShowCodecFilter", 47};
constexpr sLogSite kLogNotLoaded{"StdDShowCodecFilter", 60};

}  // namespace

bool CStdDShowCodecFilter::hasPropertyPages() {
    return static_cast<bool>(innerInterface<ISpecifyPropertyPages>(this));
}

bool CStdDShowCodecFilter::showPropertyPages(HWND parent) {
    if (!showPropertyFrame(innerFilter(), parent)) {
        raiseAt(kNoPages, L"Failed to create property page from object, cause object has not property pages");
    }
    return true;
}

bool CStdDShowCodecFilter::hasCodecData() {
    return hasPersistStream(innerFilter());
}

uint32_t CStdDShowCodecFilter::getState(tTaskMem<BYTE>& block) {
    uint64_t length = 0;
    if (const HRESULT hr = saveObjectToMemory(block, length, innerFilter()); FAILED(hr)) {
        logError(kLogNotSaved, "Serializing codec to stream failed. Due to : ", getErrorText(hr), ".\n");
    }
    return static_cast<uint32_t>(length);
}

bool CStdDShowCodecFilter::setState(uint32_t, const void* data, uint32_t length) {
    const HRESULT hr = loadObjectFromMemory(data, length, innerFilter());
    if (FAILED(hr)) {
        logError(kLogNotLoaded, "Loading codec data from stream failed. Due to : ", getErrorText(hr), ".\n");
    }
    return SUCCEEDED(hr);
}

}  // namespace codec_adapter
