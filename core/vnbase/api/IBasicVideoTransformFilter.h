#pragma once

#include "vnbase/api/Guid.h"

// The colour-space converter as a service for the caller's own buffers. Rows are packed, not padded to four
// bytes, and a negative height turns the picture over. `level` caps the instruction set: 0 plain, 1 MMX, 2
// SSE, 3 and above SSE2.
struct IBasicVideoTransformFilter : IUnknown {
    // S_OK or VFW_E_TYPE_NOT_ACCEPTED. GUID_NULL as `output` asks for any.
    virtual HRESULT CanTransform(const GUID& input, const GUID& output, uint32_t width, int32_t height,
                                 uint32_t level) = 0;
    // VFW_E_TYPE_NOT_ACCEPTED for an unknown input. The list is null when the count is 0.
    virtual HRESULT GetOutputSubtypes(const GUID& input, uint32_t width, int32_t height, uint32_t level,
                                      uint32_t* count, GUID** subtypes) = 0;
    // The buffers must not overlap. S_FALSE for an empty picture, E_FAIL for a pair that can't be converted.
    virtual HRESULT Transform(const GUID& input, const GUID& output, const BYTE* source, BYTE* destination,
                              uint32_t width, int32_t height, uint32_t level) = 0;
};

VN_DECLARE_IID(IBasicVideoTransformFilter, "{AA19A130-E363-4D8B-B195-5C117CE9175A}")
