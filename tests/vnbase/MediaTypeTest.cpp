/*
 * Checks how video media types are built, read back and compared. Types are made from a subtype, a
 * size and a frame duration, then taken apart again, and the values must agree. Impossible sizes
 * must be refused without touching the output. Comparison is one-sided: the offered type comes
 * first, and the wanted type decides how much has to match. Format blocks cut at critical lengths
 * test the reading limits.
 */
#include <dshow.h>
#include <dvdmedia.h>

#include "tests/support/GuardedBuffer.h"
#include "tests/support/LibraryTest.h"
#include "vnbase/media/ColourFormats.h"
#include "vnbase/media/VideoMediaTypes.h"

using namespace vnbase;
using rig::videoType;

namespace {

TEST(MediaTypes, AliasesAreNotTheSameRelationAsBaseSubtypes) {
    EXPECT_TRUE(isSameSubtype(fourCCSubtype("GREY"), fourCCSubtype("Y8  ")));
    EXPECT_TRUE(isSameSubtype(fourCCSubtype("Y422"), MEDIASUBTYPE_UYVY));
    // The null subtype matches anything as the second argument but not as the first, so the order
    // matters.
    EXPECT_TRUE(isSameSubtype(MEDIASUBTYPE_YUY2, GUID_NULL));
    EXPECT_FALSE(isSameSubtype(GUID_NULL, MEDIASUBTYPE_YUY2));

    // Having YUY2 as its base does not make YUYV an alias: the formats stay distinct entries. Y411
    // is the opposite case, an alias that leads to IYU1 and has no entry of its own.
    EXPECT_FALSE(isSameSubtype(fourCCSubtype("YUYV"), MEDIASUBTYPE_YUY2));
    EXPECT_EQ(*findColourFormat(fourCCSubtype("YUYV"))->baseSubtype, MEDIASUBTYPE_YUY2);
    EXPECT_EQ(getCanonicalSubtype(fourCCSubtype("Y411")), fourCCSubtype("IYU1"));
    EXPECT_EQ(findColourFormat(fourCCSubtype("Y411")), nullptr);
    EXPECT_EQ(findColourFormatByName(L"Y8"), findColourFormat(fourCCSubtype("Y8  ")));
}

TEST(MediaTypes, BuiltTypesHavePackedRowsAndReadBack) {
    // Rows are not padded to four bytes: RGB24 at 641 by 480 takes 641 * 3 * 480 = 923,040 bytes,
    // where padded rows would take 923,520. YVU9 has 9 bits a pixel, so 16 by 16 gives 288. The
    // first table entry is the red mask, and 0 means that it is not checked.
    const struct {
        GUID subtype;
        int32_t width, height;
        bool videoInfo2;
        ULONG blockSize, imageSize;
        DWORD compression, firstTableEntry;
    } cases[] = {
        {MEDIASUBTYPE_RGB24, 641, -480, false, 88, 923'040, BI_RGB, 0},
        {MEDIASUBTYPE_RGB565, 2, 2, false, 88 + 1036, 8, BI_BITFIELDS, 0xF800},
        {MEDIASUBTYPE_RGB555, 2, 2, true, 112 + 1036, 8, BI_BITFIELDS, 0x7C00},
        {MEDIASUBTYPE_RGB8, 3, 3, true, 112 + 1036, 9, BI_RGB, 0},
        {MEDIASUBTYPE_YUY2, 320, 240, false, 88, 153'600, MAKEFOURCC('Y', 'U', 'Y', '2'), 0},
        {MEDIASUBTYPE_YVU9, 16, 16, false, 88, 288, MAKEFOURCC('Y', 'V', 'U', '9'), 0},
        // Its size in bits does not fit 32 bits, but its size in bytes does.
        {MEDIASUBTYPE_RGB32, 16384, 16384, false, 88, 1U << 30, BI_RGB, 0},
    };
    for (const auto& c : cases) {
        // Gives the index of the case, which works because c refers into the array and is not a
        // copy.
        SCOPED_TRACE(&c - cases);
        CMediaType type;
        ASSERT_EQ(makeVideoMediaType(type, c.subtype, c.width, c.height, 333'333, c.videoInfo2), S_OK);
        const BITMAPINFOHEADER& header = *getBitmapInfoHeader(type);
        EXPECT_EQ(std::tie(type.cbFormat, type.lSampleSize, header.biSizeImage, header.biCompression),
                  std::tie(c.blockSize, c.imageSize, c.imageSize, c.compression));
        // Eight bits times 10,000,000 units of 100 ns a second. For YUY2 that is 80,000,000 *
        // 153,600 / 333,333 = 36,864,036. The product needs 64 bits, and the cast keeps the low 32
        // bits of the result.
        EXPECT_EQ(reinterpret_cast<VIDEOINFOHEADER*>(type.pbFormat)->dwBitRate,
                  static_cast<DWORD>(80'000'000ULL * c.imageSize / 333'333));
        if (c.firstTableEntry != 0) {
            // The masks begin directly behind the bitmap header.
            EXPECT_EQ(*reinterpret_cast<const DWORD*>(&header + 1), c.firstTableEntry);
        }
        EXPECT_EQ(getGreyPalette(type).size(), c.subtype == MEDIASUBTYPE_RGB8 ? 256U : 0U);

        GUID subtype;
        int32_t width, height;
        REFERENCE_TIME duration;
        ASSERT_EQ(extractVideoInfo(type, subtype, width, height, duration), S_OK);
        EXPECT_EQ(std::tuple(subtype, width, height, duration),
                  std::tuple(c.subtype, c.width, c.height, 333'333));
    }
}

TEST(MediaTypes, WhatCannotBeDescribedIsRefusedWithNothingWritten) {
    // RGB32 at 32768 by 32768 needs 2^32 bytes, one more than 32 bits can hold. INT32_MIN has no
    // positive 32-bit counterpart, and a width of 0x80000000 does not fit a signed one.
    const std::tuple<GUID, uint32_t, int32_t> cases[] = {
        {MEDIASUBTYPE_ARGB32, 2, 2},
        {MEDIASUBTYPE_RGB32, 32768, 32768},
        {MEDIASUBTYPE_RGB32, INT32_MAX, INT32_MIN},
        {kSubtypeY800, 0x80000000, 1},
    };
    for (const auto& [subtype, width, height] : cases) {
        CMediaType type;
        EXPECT_EQ(makeVideoMediaType(type, subtype, width, height, 0, false), E_FAIL) << width;
        EXPECT_TRUE(type == CMediaType());
    }

    CMediaType open;
    ASSERT_EQ(makeVideoMediaType(open, fourCCSubtype("GREY"), 0, 480, 1, false), S_OK);
    GUID subtype;
    int32_t width = 1, height = 1;
    REFERENCE_TIME duration = 5;
    // A zero width leaves the size open. Both dimensions then come back as 0, even though the
    // height was 480, the duration keeps its old 5, and GREY reads back as its canonical subtype.
    EXPECT_EQ(extractVideoInfo(open, subtype, width, height, duration), S_FALSE);
    EXPECT_EQ(std::tuple(subtype, width, height, duration), std::tuple(kSubtypeY800, 0, 0, 5));
}

TEST(MediaTypes, CompatibilityGoesAsFarAsTheWantedTypeIsFilledIn) {
    const CMediaType offered = videoType(fourCCSubtype("YUNV"), 640, 480);
    sMediaTypeRecord anySize;
    makeSubtypeOnlyMediaType(anySize, MEDIASUBTYPE_YUY2);
    // The wanted type has no format block, so only the subtypes are compared, by their base.
    EXPECT_EQ(checkVideoTypesCompatible(offered, anySize), S_OK);
    EXPECT_EQ(checkVideoTypesCompatible(offered, videoType(MEDIASUBTYPE_YUY2, 640, 480)), S_OK);
    // The sign of the height is the row order, so it counts as a mismatch of size, with a
    // different code from a wrong subtype.
    EXPECT_EQ(checkVideoTypesCompatible(offered, videoType(MEDIASUBTYPE_YUY2, 640, -480)), E_FAIL);
    EXPECT_EQ(checkVideoTypesCompatible(offered, videoType(MEDIASUBTYPE_UYVY, 640, 480)),
              VFW_E_TYPE_NOT_ACCEPTED);
    // As the offered type, a bare subtype is not enough, even against itself.
    EXPECT_EQ(checkVideoTypesCompatible(anySize, anySize), VFW_E_TYPE_NOT_ACCEPTED);

    const CMediaType grey = videoType(MEDIASUBTYPE_RGB8, 4, 4);
    CMediaType coloured = grey;
    // Entry 255 starts 4 * 255 = 1020 bytes into the palette. Clearing its first byte, the blue
    // part of white, means that the palette is no longer grey.
    coloured.pbFormat[sizeof(VIDEOINFOHEADER) + 4 * 255] = 0;
    EXPECT_EQ(checkVideoTypesCompatible(grey, coloured), S_OK);
    EXPECT_EQ(checkVideoTypesCompatible(coloured, grey), VFW_E_TYPE_NOT_ACCEPTED);
}

TEST(MediaTypes, AShortOrMissingFormatBlockIsNeverReadPast) {
    for (const bool videoInfo2 : {false, true}) {
        CMediaType whole;
        makeVideoMediaType(whole, MEDIASUBTYPE_RGB8, 4, 4, 1, videoInfo2);
        const size_t headerSize = videoInfo2 ? sizeof(VIDEOINFOHEADER2) : sizeof(VIDEOINFOHEADER);
        // The palette has 256 entries of 4 bytes, 1024 in all, so 1020 is one entry short.
        for (const size_t size :
             {size_t{0}, headerSize - 4, headerSize, headerSize + 1020, headerSize + 1024}) {
            SCOPED_TRACE(size);
            const CGuardedBuffer block(std::span(whole.pbFormat, size));
            // A plain structure has no destructor, so pointing it at another block frees nothing,
            // and the whole type keeps its own.
            AM_MEDIA_TYPE cut = whole;
            cut.pbFormat = size == 0 ? nullptr : block.data();
            // In the empty case the length still claims the full block while the pointer is null,
            // so a reader has to check both.
            cut.cbFormat = size == 0 ? whole.cbFormat : size;

            GUID subtype;
            int32_t width, height;
            REFERENCE_TIME duration;
            // Reading the size needs the header alone; the comparison below also needs the entire
            // palette.
            EXPECT_EQ(extractVideoInfo(cut, subtype, width, height, duration),
                      size >= headerSize ? S_OK : E_FAIL);
            EXPECT_EQ(checkVideoTypesCompatible(cut, whole),
                      size == headerSize + 1024 ? S_OK : VFW_E_TYPE_NOT_ACCEPTED);
            // The copy records a length of 0 for the null block instead of the length claimed.
            EXPECT_EQ(CMediaType(cut).cbFormat, size);
        }
    }
}

}  // namespace
