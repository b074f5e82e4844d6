#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "win32/Owned.h"

// A codec's settings in the self-checking form that callers store. Stored blobs fix its layout and its check.
namespace codec_adapter {

// A longer name is cut, and only that much of it is compared.
inline constexpr size_t kBlobNameLength = 100;

struct sBlobContents {
    std::wstring codecName;
    uint32_t value;
    std::span<const BYTE> settings;
};

// Empty without memory, and for settings too long for the format. Only otherwise is `length` written.
tTaskMem<BYTE> writeCodecBlob(const sBlobContents& contents, uint32_t& length);

// Nothing for a blob that is damaged, of another version, or longer than the readable memory at `blob`. The
// settings stay in the caller's block.
std::optional<sBlobContents> readCodecBlob(const void* blob);

}  // namespace codec_adapter
