#include "codecs/CodecBlob.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <numeric>

namespace codec_adapter {
namespace {

constexpr uint32_t kMagic = 0xF256CDEC;
constexpr uint16_t kVersion = 1;

// The settings follow it, and four zero bytes follow them.
struct sHeader {
    uint32_t magic;
    uint32_t check;
    uint16_t reserved;
    uint16_t version;
    wchar_t name[kBlobNameLength];
    uint16_t nameEnd;
    uint16_t padding;
    uint32_t value;
    uint32_t settingsLength;
};
static_assert(sizeof(sHeader) == 224 && offsetof(sHeader, name) == 12 && offsetof(sHeader, value) == 216);

constexpr size_t kOverhead = sizeof(sHeader) + 4;
constexpr size_t kMaxSettingsLength = UINT32_MAX - kOverhead;

// It covers everything from the name on, except the very last byte.
uint32_t checkOf(const BYTE* blob, size_t length) {
    return std::accumulate(blob + offsetof(sHeader, name), blob + length - 1, 0U, std::bit_xor());
}

// A blob comes without its size, and the memory map is the only bound that holds for a block of any origin.
// Touching the pages instead would trip the guard page of a stack.
bool isReadable(const BYTE* bytes, size_t length) {
    constexpr DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                                PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    for (size_t known = 0; known < length;) {
        MEMORY_BASIC_INFORMATION region;
        if (VirtualQuery(bytes + known, &region, sizeof region) == 0 || region.State != MEM_COMMIT ||
            !(region.Protect & kReadable) || (region.Protect & PAGE_GUARD)) {
            return false;
        }
        known = static_cast<const BYTE*>(region.BaseAddress) + region.RegionSize - bytes;
    }
    return true;
}

}  // namespace

tTaskMem<BYTE> writeCodecBlob(const sBlobContents& contents, uint32_t& length) {
    const size_t total = contents.settings.size() + kOverhead;
    auto blob = total <= UINT32_MAX ? allocateTaskMem<BYTE>(total) : tTaskMem<BYTE>();
    if (!blob) {
        return blob;
    }
    std::memset(blob.get(), 0, total);
    auto& header = *reinterpret_cast<sHeader*>(blob.get());
    header.magic = kMagic;
    header.version = kVersion;
    contents.codecName.copy(header.name, kBlobNameLength);
    header.value = contents.value;
    header.settingsLength = static_cast<uint32_t>(contents.settings.size());
    std::ranges::copy(contents.settings, blob.get() + sizeof header);
    header.check = checkOf(blob.get(), total);
    length = static_cast<uint32_t>(total);
    return blob;
}

std::optional<sBlobContents> readCodecBlob(const void* blob) {
    const auto* bytes = static_cast<const BYTE*>(blob);
    if (!bytes || !isReadable(bytes, kOverhead)) {
        return std::nullopt;
    }
    // A copy, since the caller's block need not be aligned.
    sHeader header;
    std::memcpy(&header, bytes, sizeof header);
    const size_t total = header.settingsLength + kOverhead;
    if (header.magic != kMagic || header.version != kVersion || header.settingsLength > kMaxSettingsLength ||
        !isReadable(bytes, total) || header.check != checkOf(bytes, total)) {
        return std::nullopt;
    }
    return sBlobContents{{std::begin(header.name), std::ranges::find(header.name, L'\0')},
                         header.value,
                         {bytes + sizeof header, header.settingsLength}};
}

}  // namespace codec_adapter
