/*
 * Converts text between UTF-8, wide strings, GUIDs and task-allocator memory. The two UTF-8
 * conversions ask the system for the length first and for the text second, and the task-memory
 * functions differ in how they report a lack of memory.
 */
#include "win32/Strings.h"

#include <algorithm>
#include <array>
#include <new>

namespace win32_utils {

std::wstring utf8ToWString(std::string_view text) {
    const int length = static_cast<int>(text.size());
    // The length is passed in, so the text needs no terminator and the result counts none. An
    // empty text gives length 0 and so an empty string.
    std::wstring wide(MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), static_cast<int>(wide.size()));
    return wide;
}

std::string wstringToUtf8(std::wstring_view text) {
    const int length = static_cast<int>(text.size());
    std::string narrow(WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr),
                       '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), length, narrow.data(), static_cast<int>(narrow.size()),
                        nullptr, nullptr);
    return narrow;
}

std::wstring guidToString(const GUID& guid) {
    // Room for the 38 characters and the terminator.
    std::array<wchar_t, 39> text{};
    StringFromGUID2(guid, text.data(), text.size());
    return text.data();
}

wchar_t* wstringToCoTaskMem(std::wstring_view text) noexcept {
    if (text.empty()) {
        return nullptr;
    }
    auto copy = allocateTaskMem<wchar_t>(text.size() + 1);
    if (copy) {
        *std::ranges::copy(text, copy.get()).out = L'\0';
    }
    return copy.detach();
}

wchar_t* copyToTaskMem(std::wstring_view text) {
    wchar_t* const copy = wstringToCoTaskMem(text);
    // Null has two causes here, and the text tells them apart.
    if (!copy && !text.empty()) {
        throw std::bad_alloc();
    }
    return copy;
}

void copyTerminated(std::wstring_view text, std::span<wchar_t> buffer) noexcept {
    if (buffer.empty()) {
        return;
    }
    size_t length = std::min(text.size(), buffer.size() - 1);
    // A buffer of 4 holds 3 units. If the third is the first half of a pair, 2 are copied and the
    // terminator goes to index 2.
    if (length < text.size() && length > 0 && IS_HIGH_SURROGATE(text[length - 1])) {
        --length;
    }
    buffer[text.copy(buffer.data(), length)] = L'\0';
}

std::wstring adoptString(wchar_t* text) {
    // Frees the text even if making the copy throws.
    const tTaskMem<wchar_t> owner(text);
    return toText(text);
}

}  // namespace win32_utils

std::wostream& operator<<(std::wostream& stream, const GUID& guid) {
    return stream << win32_utils::guidToString(guid);
}
