#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

// Both readers open the key for the one value, and answer nothing when it can't be read whole.
namespace win32_utils {

// A number of exactly four bytes, stored as a DWORD or as raw bytes.
std::optional<uint32_t> readRegistryNumber(HKEY root, const wchar_t* key, const wchar_t* name);

// A string value of at most `maxBytes`, up to its terminator or, lacking one, its end.
std::optional<std::wstring> readRegistryText(HKEY root, const wchar_t* key, const wchar_t* name,
                                             DWORD maxBytes);

}  // namespace win32_utils
