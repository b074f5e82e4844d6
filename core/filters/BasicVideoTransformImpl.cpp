/*
 * Picks a conversion routine from the table for a pair of subtypes, a frame size and a level, and
 * runs it. CanTransform and GetOutputSubtypes search the table afresh and leave the cache alone.
 * Transform is called frame after frame, so it goes through a cache of the last routine found,
 * which `cacheLock_` guards.
 */
#include "filters/BasicVideoTransformImpl.h"

#include <algorithm>

#include "vnbase/media/ColourFormats.h"
#include "win32/Owned.h"

namespace filterutils {

const sConversionRoutine* CBasicVideoTransformImpl::findRoutine(const sRequest& request) const {
    const sConversionEntry* entry = findConversionEntry(table_, request.input, request.output);
    return entry ? selectConversionRoutine(*entry, request.width, request.height, request.level) : nullptr;
}

const sConversionRoutine* CBasicVideoTransformImpl::findRoutineCached(const sRequest& request) {
    const std::scoped_lock lock(cacheLock_);
    if (cachedRoutine_ && request == cachedRequest_) {
        return cachedRoutine_;
    }
    const sConversionRoutine* routine = findRoutine(request);
    // A failed search leaves the last good pair in place. Request and routine change together
    // under the lock, so they always match.
    if (routine) {
        cachedRequest_ = request;
        cachedRoutine_ = routine;
    }
    return routine;
}

HRESULT CBasicVideoTransformImpl::CanTransform(const GUID& input, const GUID& output, uint32_t width,
                                               int32_t height, uint32_t level) {
    // GUID_NULL as output asks whether the input can be converted to anything at all.
    if (output != GUID_NULL) {
        return findRoutine({input, output, width, height, level}) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    const sConversionSource* source = findConversionSource(table_, input);
    const auto isUsable = [&](const sConversionEntry& entry) {
        return selectConversionRoutine(entry, width, height, level) != nullptr;
    };
    return source && std::ranges::any_of(source->entries, isUsable) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CBasicVideoTransformImpl::GetOutputSubtypes(const GUID& input, uint32_t width, int32_t height,
                                                    uint32_t level, uint32_t* count, GUID** subtypes) {
    if (!count || !subtypes) {
        return E_POINTER;
    }
    *count = 0;
    *subtypes = nullptr;
    const sConversionSource* source = findConversionSource(table_, input);
    if (!source) {
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    // Room for every entry, though unusable ones are left out. If none is usable, the caller gets
    // S_OK, a count of 0 and a null list; otherwise the caller owns the list.
    auto list = allocateTaskMem<GUID>(source->entries.size());
    if (!list) {
        return E_OUTOFMEMORY;
    }
    for (const sConversionEntry& entry : source->entries) {
        if (selectConversionRoutine(entry, width, height, level)) {
            list.get()[(*count)++] = entry.output;
        }
    }
    if (*count != 0) {
        *subtypes = list.detach();
    }
    return S_OK;
}

HRESULT CBasicVideoTransformImpl::Transform(const GUID& input, const GUID& output, const BYTE* source,
                                            BYTE* destination, uint32_t width, int32_t height,
                                            uint32_t level) {
    if (!source || !destination) {
        return E_POINTER;
    }
    if (width == 0 || height == 0) {
        return S_FALSE;
    }
    // Aliases are resolved first, so that they share one cached request. The lock is released on
    // return, and the conversion below runs without it.
    const sConversionRoutine* routine = findRoutineCached(
        {vnbase::getCanonicalSubtype(input), vnbase::getCanonicalSubtype(output), width, height, level});
    if (!routine) {
        return E_FAIL;
    }
    routine->convert(source, destination, width, height);
    return S_OK;
}

}  // namespace filterutils
