/*
 * Holds the fixed table of RGB conversions and the searches over such tables. A search goes from
 * the input subtype to its source, from there to the entry for the output, and last to a routine
 * that fits level, width and height. The results are pointers into the table's own data, so that
 * data must outlive them.
 */
#include "filters/ConversionTable.h"

#include <algorithm>

#include "vnbase/media/ColourFormats.h"

namespace filterutils {
namespace {

using enum ePixelFormat;

// In the order in which an output pin offers them.
constexpr struct sRgbFormat {
    const GUID* subtype;
    ePixelFormat format;
} kRgbFormats[] = {
    {&MEDIASUBTYPE_RGB32, Rgb32},   {&MEDIASUBTYPE_RGB24, Rgb24}, {&MEDIASUBTYPE_RGB565, Rgb565},
    {&MEDIASUBTYPE_RGB555, Rgb555}, {&MEDIASUBTYPE_RGB8, Grey8},
};

auto entriesFrom(ePixelFormat input) {
    std::array<sConversionEntry, std::size(kRgbFormats)> entries;
    std::ranges::transform(kRgbFormats, entries.begin(), [input](const sRgbFormat& output) {
        // Fills level 0 only, for any width and either sign of height. Levels 1 to 3 keep their
        // null `convert` and are passed over by the selection.
        return sConversionEntry{*output.subtype, {{{rgbConverter(input, output.format), 1, true}}}};
    });
    return entries;
}

const auto kFromRgb32 = entriesFrom(Rgb32);
const auto kFromRgb24 = entriesFrom(Rgb24);
const auto kFromRgb565 = entriesFrom(Rgb565);
const auto kFromRgb555 = entriesFrom(Rgb555);

const sConversionSource kRgbSources[] = {
    {MEDIASUBTYPE_RGB32, kFromRgb32},
    {MEDIASUBTYPE_RGB24, kFromRgb24},
    {MEDIASUBTYPE_RGB565, kFromRgb565},
    {MEDIASUBTYPE_RGB555, kFromRgb555},
};

}  // namespace

const sConversionTable& rgbConversionTable() {
    static constexpr sConversionTable kTable{kRgbSources};
    return kTable;
}

std::optional<ePixelFormat> pixelFormatOf(const GUID& subtype) {
    for (const sRgbFormat& row : kRgbFormats) {
        if (*row.subtype == subtype) {
            return row.format;
        }
    }
    return std::nullopt;
}

const sConversionRoutine* selectConversionRoutine(const sConversionEntry& entry, uint32_t width,
                                                  int32_t height, uint32_t level) {
    // Counts down from the capped level: level 7 gives min(7, 3) + 1 = 4, so `i` runs 3, 2, 1, 0.
    // Testing before the decrement lets the unsigned index reach 0 and still end the loop.
    for (size_t i = std::min<size_t>(level, entry.routines.size() - 1) + 1; i-- > 0;) {
        const sConversionRoutine& routine = entry.routines[i];
        if (routine.convert && width % routine.widthMultiple == 0 && (height >= 0 || routine.canFlip)) {
            return &routine;
        }
    }
    return nullptr;
}

const sConversionSource* findConversionSource(const sConversionTable& table, const GUID& input) {
    // Only the argument is made canonical, so the table must list canonical subtypes.
    const auto source =
        std::ranges::find(table.sources, vnbase::getCanonicalSubtype(input), &sConversionSource::input);
    return source != table.sources.end() ? &*source : nullptr;
}

const sConversionEntry* findConversionEntry(const sConversionTable& table, const GUID& input,
                                            const GUID& output) {
    const sConversionSource* source = findConversionSource(table, input);
    if (!source) {
        return nullptr;
    }
    const auto entry =
        std::ranges::find(source->entries, vnbase::getCanonicalSubtype(output), &sConversionEntry::output);
    return entry != source->entries.end() ? &*entry : nullptr;
}

}  // namespace filterutils
