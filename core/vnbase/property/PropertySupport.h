#pragma once

#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "vnbase/api/IVCDProperty.h"
#include "win32/Guarded.h"
#include "win32/Strings.h"

// What the classes of the settings model share: IDs, automation strings and booleans, and values as text.
namespace vnbase {

// By the bytes as they lie in memory. This decides the order of a device's items.
struct sGuidOrder {
    bool operator()(const GUID& a, const GUID& b) const noexcept { return std::memcmp(&a, &b, sizeof a) < 0; }
};

// From the registry form, in either case.
std::optional<GUID> parseGuid(const wchar_t* text) noexcept;

// The decimal number that the text starts with, after any white space; none when it does not fit 32 bits.
std::optional<long> parseLong(std::wstring_view text) noexcept;

// Both throw std::bad_alloc.
tBstr makeBstr(std::wstring_view text);
tBstr makeBstr(const GUID& guid);

// All of the string, null characters included. Null counts as empty.
inline std::wstring_view bstrView(BSTR text) noexcept {
    return {text, SysStringLen(text)};
}

// Gives a caller a text or a GUID as a new string.
template <class T>
HRESULT storeBstr(BSTR* out, const T& value) noexcept {
    return out ? guarded([&] { return storeResult(out, makeBstr(value).detach()); }) : E_POINTER;
}

constexpr VARIANT_BOOL toVariantBool(bool value) noexcept {
    return value ? VARIANT_TRUE : VARIANT_FALSE;
}

// Gives a caller what `read` puts into a bool, unless it fails, and answers the HRESULT of `read`.
template <class Read>
HRESULT readVariantBool(VARIANT_BOOL* out, Read&& read) noexcept {
    if (!out) {
        return E_POINTER;
    }
    bool value = false;
    const HRESULT hr = guarded([&] { return read(value); });
    if (SUCCEEDED(hr)) {
        *out = toVariantBool(value);
    }
    return hr;
}

// The frame of a collection's Find members: checks the arguments, empties the result and runs `search`.
template <class I, class Search>
HRESULT guardedFind(BSTR text, I** found, Search&& search) noexcept {
    if (!text || !found) {
        return E_POINTER;
    }
    *found = nullptr;
    return guarded(search);
}

// A path, split at its first colon. Without a colon all of it is the head.
struct sPath {
    explicit sPath(std::wstring_view path);

    std::wstring head;
    std::optional<std::wstring> rest;
};

}  // namespace vnbase
