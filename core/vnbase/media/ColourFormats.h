#pragma once

#include <string_view>

#include "vnbase/api/Guid.h"

namespace vnbase {

// The media subtype of a FourCC code of four characters.
constexpr GUID fourCCSubtype(const char (&code)[5]) {
    GUID subtype = guid("{00000000-0000-0010-8000-00AA00389B71}");
    subtype.Data1 = MAKEFOURCC(code[0], code[1], code[2], code[3]);
    return subtype;
}

inline constexpr GUID kSubtypeY800 = fourCCSubtype("Y800");

enum class eFormatClass : uint32_t { Rgb = 0, Packed = 1, Planar = 2 };

struct sColourFormatInfo {
    eFormatClass formatClass;
    uint32_t bitsPerPixel;
    uint32_t pixelGroup;  // the pixels of a row that share one group of bytes
    uint32_t isFourCC;
};

struct sColourFormat {
    GUID subtype;
    uint32_t fourCC;  // 0 for RGB
    std::wstring_view name;
    sColourFormatInfo info;
    const GUID* baseSubtype;  // the format whose layout this one shares, or null
};

// Null for a format that the library does not know. Aliases are not applied, and case matters.
const sColourFormat* findColourFormat(const GUID& subtype);
const sColourFormat* findColourFormatByName(std::wstring_view name);

// One subtype for all the FourCC codes that name the same layout; any other subtype stands for itself.
GUID getCanonicalSubtype(const GUID& subtype);

// Whether `subtype` is `wanted` or an alias of it. A GUID_NULL `wanted` matches everything.
bool isSameSubtype(const GUID& subtype, const GUID& wanted);

}  // namespace vnbase
