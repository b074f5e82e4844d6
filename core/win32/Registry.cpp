#include "win32/Registry.h"

#include <vector>

#include "win32/Owned.h"

namespace win32_utils {
namespace {

struct sValueInfo {
    DWORD type;
    DWORD size;
};

std::optional<sValueInfo> readValue(HKEY root, const wchar_t* key, const wchar_t* name, void* buffer,
                                    DWORD size) {
    tRegistryKey opened;
    sValueInfo info{REG_NONE, size};
    if (RegOpenKeyExW(root, key, 0, KEY_READ, opened.put()) != ERROR_SUCCESS ||
        RegQueryValueExW(opened.get(), name, nullptr, &info.type, static_cast<BYTE*>(buffer), &info.size) !=
            ERROR_SUCCESS) {
        return std::nullopt;
    }
    return info;
}

bool isText(DWORD type) {
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

}  // namespace

std::optional<uint32_t> readRegistryNumber(HKEY root, const wchar_t* key, const wchar_t* name) {
    uint32_t number = 0;
    const auto info = readValue(root, key, name, &number, sizeof number);
    if (!info || info->size != sizeof number || isText(info->type)) {
        return std::nullopt;
    }
    return number;
}

std::optional<std::wstring> readRegistryText(HKEY root, const wchar_t* key, const wchar_t* name,
                                             DWORD maxBytes) {
    std::vector<wchar_t> text(maxBytes / sizeof(wchar_t) + 1);
    const auto info = readValue(root, key, name, text.data(), maxBytes);
    if (!info || !isText(info->type)) {
        return std::nullopt;
    }
    text[info->size / sizeof(wchar_t)] = L'\0';
    return text.data();
}

}  // namespace win32_utils
