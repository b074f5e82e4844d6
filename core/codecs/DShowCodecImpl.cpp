#include "codecs/DShowCodecImpl.h"

#include <new>

#include "codecs/CodecBlob.h"
#include "vnbase/log/Log.h"
#include "win32/Strings.h"

namespace codec_adapter {
namespace {

constexpr vnbase::sLogSite kLogBadBlob{"DShowCodecImpl", 101};

}  // namespace

std::wstring getFriendlyNameString(vnbase::IDShowFilter& filter) {
    return win32_utils::adoptString(filter.getFriendlyName());
}

bool CDShowCodecImpl::setCodecBlob(const void* blob) {
    try {
        const auto contents = readCodecBlob(blob);
        if (!contents) {
            vnbase::logNote(kLogBadBlob, "The specified codec blob data has an invalid xor.\n");
            return false;
        }
        return contents->codecName == getCodecName().substr(0, kBlobNameLength) &&
               setState(contents->value, contents->settings.data(), contents->settings.size());
    } catch (...) {
        return false;
    }
}

bool CDShowCodecImpl::getCodecBlob(void** blob, uint32_t* length) {
    tTaskMem<BYTE> settings;
    const uint32_t size = blob && length ? getState(settings) : 0;
    if (size == 0) {
        return false;
    }
    // Without memory for the name there is no blob, as without memory for the blob itself: one with an
    // empty name would be refused by the very codec that wrote it.
    tTaskMem<BYTE> written;
    try {
        written = writeCodecBlob({getCodecName(), getBlobValue(), {settings.get(), size}}, *length);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!written) {
        return false;
    }
    *blob = written.detach();
    return true;
}

bool CDShowCodecImpl::getCodecData(void** data, uint32_t* length) {
    tTaskMem<BYTE> settings;
    const uint32_t size = data && length ? getState(settings) : 0;
    if (size == 0) {
        return false;
    }
    *data = settings.detach();
    *length = size;
    return true;
}

}  // namespace codec_adapter
