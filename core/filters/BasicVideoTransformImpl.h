#pragma once

#include "dsbase/Unknown.h"
#include "filters/ConversionTable.h"
#include "vnbase/api/IBasicVideoTransformFilter.h"
#include "win32/CriticalSection.h"

namespace filterutils {

// Converts frames with the routines of a table. It is a member of `outer`, whose references it shares. A
// caller may use it while its filter is streaming.
class CBasicVideoTransformImpl final : public CImplements<CUnknown, IBasicVideoTransformFilter> {
public:
    CBasicVideoTransformImpl(const sConversionTable& table, IUnknown* outer)
        : CImplements(outer), table_(table) {}

    HRESULT CanTransform(const GUID& input, const GUID& output, uint32_t width, int32_t height,
                         uint32_t level) override;
    HRESULT GetOutputSubtypes(const GUID& input, uint32_t width, int32_t height, uint32_t level,
                              uint32_t* count, GUID** subtypes) override;
    HRESULT Transform(const GUID& input, const GUID& output, const BYTE* source, BYTE* destination,
                      uint32_t width, int32_t height, uint32_t level) override;

private:
    struct sRequest {
        GUID input;
        GUID output;
        uint32_t width;
        int32_t height;
        uint32_t level;

        bool operator==(const sRequest&) const = default;
    };

    const sConversionRoutine* findRoutine(const sRequest& request) const;
    const sConversionRoutine* findRoutineCached(const sRequest& request);

    const sConversionTable& table_;

    CCriticalSection cacheLock_;
    sRequest cachedRequest_{};
    const sConversionRoutine* cachedRoutine_ = nullptr;
};

}  // namespace filterutils
