#pragma once

#include <windows.h>

#include <concepts>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "win32/Owned.h"

namespace win32_utils {

std::wstring utf8ToWString(std::string_view text);
std::string wstringToUtf8(std::wstring_view text);

// Registry form: braces and upper-case digits, 38 characters.
std::wstring guidToString(const GUID& guid);

// A terminated copy that the receiver frees with CoTaskMemFree. Null for an empty text, and without memory.
[[nodiscard]] wchar_t* wstringToCoTaskMem(std::wstring_view text) noexcept;

// The same, but a text that is not empty is copied or throws std::bad_alloc, so that null always means the
// empty text.
[[nodiscard]] wchar_t* copyToTaskMem(std::wstring_view text);

// Copies as much of `text` as `buffer` holds before a terminator, which follows it. A character of two units
// is copied whole or not at all.
void copyTerminated(std::wstring_view text, std::span<wchar_t> buffer) noexcept;

// Takes over a task-allocator string that a call returned. Null gives the empty string.
std::wstring adoptString(wchar_t* text);

// Null counts as empty.
inline std::wstring_view viewOf(const wchar_t* text) noexcept {
    return text ? text : L"";
}

inline std::wstring toText(std::wstring_view text) {
    return std::wstring(text);
}
inline std::wstring toText(const wchar_t* text) {
    return std::wstring(viewOf(text));
}
inline std::wstring toText(const GUID& guid) {
    return guidToString(guid);
}
std::wstring toText(std::integral auto number) {
    return std::to_wstring(number);
}

// Joins texts, decimal numbers and GUIDs with nothing between them, whatever the process's locale is.
template <class... Pieces>
std::wstring concat(const Pieces&... pieces) {
    std::wstring text;
    ((text += toText(pieces)), ...);
    return text;
}

}  // namespace win32_utils

std::wostream& operator<<(std::wostream& stream, const GUID& guid);
