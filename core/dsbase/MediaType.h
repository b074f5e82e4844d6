#pragma once

#include <windows.h>
#include <dshow.h>

#include <cstring>
#include <new>
#include <utility>

#include "win32/ComPtr.h"
#include "win32/Owned.h"

// All inline: a caller's callbacks receive these types, and a caller links nothing but the DLL.

// Frees what a type owns and leaves it without a format block.
inline void FreeMediaType(AM_MEDIA_TYPE& type) noexcept {
    const tTaskMem<BYTE> format(std::exchange(type.pbFormat, nullptr));
    const auto object = adopt(std::exchange(type.pUnk, nullptr));
    type.cbFormat = 0;
}

// Frees a type that lies in a task-allocator block of its own. Null is allowed.
inline void DeleteMediaType(AM_MEDIA_TYPE* type) noexcept {
    if (const tTaskMem<AM_MEDIA_TYPE> block(type); block) {
        FreeMediaType(*type);
    }
}

// A deep copy into `target`, whose old contents are not freed. Without memory the copy owns nothing.
inline HRESULT CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE* source) noexcept {
    *target = *source;
    target->cbFormat = 0;
    target->pbFormat = nullptr;
    target->pUnk = nullptr;
    if (source->cbFormat != 0 && source->pbFormat) {
        target->pbFormat = allocateTaskMem<BYTE>(source->cbFormat).detach();
        if (!target->pbFormat) {
            return E_OUTOFMEMORY;
        }
        std::memcpy(target->pbFormat, source->pbFormat, source->cbFormat);
        target->cbFormat = source->cbFormat;
    }
    target->pUnk = tComPtr(source->pUnk).detach();
    return S_OK;
}

// Owns a type that DirectShow handed out in a block of its own.
using tMediaTypePtr = tOwned<AM_MEDIA_TYPE*, DeleteMediaType>;

// A deep copy in a block of its own, for DeleteMediaType; null without memory.
[[nodiscard]] inline AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* source) noexcept {
    auto copy = allocateTaskMem<AM_MEDIA_TYPE>();
    return copy && SUCCEEDED(CopyMediaType(copy.get(), source)) ? copy.detach() : nullptr;
}

// An AM_MEDIA_TYPE that owns its format block. Copies are deep and throw std::bad_alloc.
class CMediaType : public AM_MEDIA_TYPE {
public:
    CMediaType() noexcept : AM_MEDIA_TYPE{} {}
    CMediaType(const AM_MEDIA_TYPE& other) {
        if (FAILED(CopyMediaType(this, &other))) {
            throw std::bad_alloc();
        }
    }
    CMediaType(const CMediaType& other) : CMediaType(static_cast<const AM_MEDIA_TYPE&>(other)) {}
    CMediaType(CMediaType&& other) noexcept : AM_MEDIA_TYPE(other.detach()) {}
    ~CMediaType() { FreeMediaType(*this); }

    CMediaType& operator=(CMediaType other) noexcept {
        std::swap<AM_MEDIA_TYPE>(*this, other);
        return *this;
    }

    // Hands the format block to the caller and leaves this type empty.
    [[nodiscard]] AM_MEDIA_TYPE detach() noexcept { return std::exchange<AM_MEDIA_TYPE>(*this, {}); }

    // Replaces the format block with one of `size` zero bytes; null without memory.
    BYTE* AllocFormatBuffer(ULONG size) noexcept {
        auto block = allocateTaskMem<BYTE>(size);
        if (!block) {
            return nullptr;
        }
        std::memset(block.get(), 0, size);
        const tTaskMem<BYTE> old(std::exchange(pbFormat, block.detach()));
        cbFormat = size;
        return pbFormat;
    }

    // 0 when the samples vary in size.
    ULONG GetSampleSize() const noexcept { return bFixedSizeSamples ? lSampleSize : 0; }

    bool IsPartiallySpecified() const noexcept { return majortype == GUID_NULL || formattype == GUID_NULL; }

    // Whether this type agrees with `partial` in all that is not left open there by GUID_NULL.
    bool MatchesPartial(const AM_MEDIA_TYPE& partial) const noexcept {
        return (partial.majortype == GUID_NULL || partial.majortype == majortype) &&
               (partial.subtype == GUID_NULL || partial.subtype == subtype) &&
               (partial.formattype == GUID_NULL || hasSameFormat(partial));
    }

    bool operator==(const CMediaType& other) const noexcept {
        return majortype == other.majortype && subtype == other.subtype && hasSameFormat(other);
    }

private:
    bool hasSameFormat(const AM_MEDIA_TYPE& other) const noexcept {
        return formattype == other.formattype && cbFormat == other.cbFormat &&
               (cbFormat == 0 ||
                (pbFormat && other.pbFormat && std::memcmp(pbFormat, other.pbFormat, cbFormat) == 0));
    }
};

static_assert(sizeof(CMediaType) == sizeof(AM_MEDIA_TYPE), "callers' callbacks receive one for the other");

// Resets `types` and hands `visit` one AM_MEDIA_TYPE& at a time until it answers false or they run out.
template <class Visitor>
void forEachMediaType(IEnumMediaTypes& types, Visitor&& visit) {
    types.Reset();
    tMediaTypePtr type;
    ULONG fetched = 0;
    while (types.Next(1, type.put(), &fetched) == S_OK && type && visit(*type.get())) {
    }
}
