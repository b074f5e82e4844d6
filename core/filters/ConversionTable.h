#pragma once

#include <windows.h>

#include <array>
#include <optional>
#include <span>

#include "filters/pixel/RgbConverters.h"

namespace filterutils {

struct sConversionRoutine {
    tConverter convert = nullptr;
    uint32_t widthMultiple = 1;
    bool canFlip = false;
};

struct sConversionEntry {
    GUID output;
    std::array<sConversionRoutine, 4> routines;  // by optimisation level
};

struct sConversionSource {
    GUID input;
    std::span<const sConversionEntry> entries;
};

struct sConversionTable {
    std::span<const sConversionSource> sources;
};

// From each of the four RGB formats to each of them and to RGB8.
const sConversionTable& rgbConversionTable();

// The layout of one of the five RGB subtypes.
std::optional<ePixelFormat> pixelFormatOf(const GUID& subtype);

// The routine of the highest level up to `level` that can handle such a frame, or null.
const sConversionRoutine* selectConversionRoutine(const sConversionEntry& entry, uint32_t width,
                                                  int32_t height, uint32_t level);

// Both apply the alias rule, and answer null for what the table lacks.
const sConversionSource* findConversionSource(const sConversionTable& table, const GUID& input);
const sConversionEntry* findConversionEntry(const sConversionTable& table, const GUID& input,
                                            const GUID& output);

}  // namespace filterutils
