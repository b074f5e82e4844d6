#include "vnbase/media/ColourFormats.h"

#include <algorithm>

namespace vnbase {
namespace {

using enum eFormatClass;

constexpr GUID kYUY2 = fourCCSubtype("YUY2");
constexpr GUID kUYVY = fourCCSubtype("UYVY");
constexpr GUID kI420 = fourCCSubtype("I420");
constexpr GUID kBY8 = fourCCSubtype("BY8 ");

sColourFormat rgb(const GUID& subtype, std::wstring_view name, uint32_t bits) {
    return {subtype, 0, name, {Rgb, bits, 1, 0}, nullptr};
}

sColourFormat fourCC(const char (&code)[5], std::wstring_view name, eFormatClass formatClass, uint32_t bits,
                     uint32_t pixelGroup, const GUID* base = nullptr) {
    const GUID subtype = fourCCSubtype(code);
    return {subtype, subtype.Data1, name, {formatClass, bits, pixelGroup, 1}, base};
}

const sColourFormat kFormats[] = {
    rgb(MEDIASUBTYPE_RGB32, L"RGB32", 32),
    rgb(MEDIASUBTYPE_RGB24, L"RGB24", 24),
    rgb(MEDIASUBTYPE_RGB565, L"RGB565", 16),
    rgb(MEDIASUBTYPE_RGB555, L"RGB555", 16),
    rgb(MEDIASUBTYPE_RGB8, L"RGB8", 8),
    fourCC("Y800", L"Y800", Packed, 8, 1),
    fourCC("Y8  ", L"Y8", Packed, 8, 1, &kSubtypeY800),
    fourCC("GREY", L"GREY", Packed, 8, 1, &kSubtypeY800),
    fourCC("YGB0", L"YGB0", Packed, 16, 1),
    fourCC("YGB1", L"YGB1", Packed, 16, 1),
    fourCC("YUY2", L"YUY2", Packed, 16, 2),
    fourCC("V422", L"V422", Packed, 16, 2, &kYUY2),
    fourCC("YUNV", L"YUNV", Packed, 16, 2, &kYUY2),
    fourCC("YUYV", L"YUYV", Packed, 16, 2, &kYUY2),
    fourCC("UYVY", L"UYVY", Packed, 16, 2),
    fourCC("UYNV", L"UYNV", Packed, 16, 2, &kUYVY),
    fourCC("Y422", L"Y422", Packed, 16, 2, &kUYVY),
    fourCC("IYU1", L"IYU1", Packed, 12, 4),
    fourCC("IYU2", L"IYU2", Packed, 24, 1),
    fourCC("I420", L"I420", Planar, 12, 2),
    fourCC("IYUV", L"IYUV", Planar, 12, 2, &kI420),
    fourCC("YVU9", L"YVU9", Planar, 9, 4),
    fourCC("Y41P", L"Y41P", Packed, 12, 8),
    fourCC("BY8 ", L"BY8", Packed, 8, 1, &kBY8),
};

// Not the same relation as the base subtypes above: YUYV is no alias, and Y411 and Y444 have no row there.
constexpr struct sAlias {
    GUID alias;
    GUID canonical;
} kAliases[] = {
    {fourCCSubtype("Y8  "), kSubtypeY800},
    {fourCCSubtype("GREY"), kSubtypeY800},
    {fourCCSubtype("Y422"), kUYVY},
    {fourCCSubtype("UYNV"), kUYVY},
    {fourCCSubtype("V422"), kYUY2},
    {fourCCSubtype("YUNV"), kYUY2},
    {fourCCSubtype("Y411"), fourCCSubtype("IYU1")},
    {fourCCSubtype("Y444"), fourCCSubtype("IYU2")},
    {fourCCSubtype("IYUV"), kI420},
};

}  // namespace

const sColourFormat* findColourFormat(const GUID& subtype) {
    const auto row = std::ranges::find(kFormats, subtype, &sColourFormat::subtype);
    return row != std::end(kFormats) ? row : nullptr;
}

const sColourFormat* findColourFormatByName(std::wstring_view name) {
    const auto row = std::ranges::find(kFormats, name, &sColourFormat::name);
    return row != std::end(kFormats) ? row : nullptr;
}

GUID getCanonicalSubtype(const GUID& subtype) {
    const auto row = std::ranges::find(kAliases, subtype, &sAlias::alias);
    return row != std::end(kAliases) ? row->canonical : subtype;
}

bool isSameSubtype(const GUID& subtype, const GUID& wanted) {
    return wanted == GUID_NULL || getCanonicalSubtype(subtype) == getCanonicalSubtype(wanted);
}

}  // namespace vnbase
