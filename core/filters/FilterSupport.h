#pragma once

#include <cstdint>
#include <new>
#include <optional>

#include "dsbase/TransformFilter.h"

// The body of each filter's CreateInstance: the new filter with its creator's reference, or null and
// E_OUTOFMEMORY.
template <class Filter>
CUnknown* newFilter(IUnknown* outer, HRESULT* result) noexcept {
    try {
        return new Filter(outer);
    } catch (const std::bad_alloc&) {
        *result = E_OUTOFMEMORY;
        return nullptr;
    }
}

// The DecideBufferSize that the filters share: as many buffers as the receiver asks for, at least one, each
// at least as large as the receiver asks, as a sample of the output's type and, for a filter that works in
// place, as the buffers that come into its input. Samples of variable size get at least 100000 bytes.
HRESULT requestBuffers(const CTransformFilter& filter, IMemAllocator& allocator,
                       ALLOCATOR_PROPERTIES& request, bool inPlace);

// Gives `out` the times and the media times of `in`, each only when `in` has both a start and a stop.
void copySampleTimes(IMediaSample& in, IMediaSample& out);

// The bitmap header of a type with a whole video-info block of either kind; otherwise null.
const BITMAPINFOHEADER* getVideoInfoBitmap(const AM_MEDIA_TYPE& type);

// A number that the user has set for the filters, read from the registry now.
std::optional<uint32_t> readFilterSetting(const wchar_t* name);
