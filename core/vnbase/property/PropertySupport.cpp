#include "vnbase/property/PropertySupport.h"

#include <algorithm>
#include <utility>

namespace vnbase {

std::optional<GUID> parseGuid(const wchar_t* text) noexcept {
    // A text without the brace would be looked up in the registry, as a ProgID.
    GUID guid{};
    return text && *text == L'{' && SUCCEEDED(CLSIDFromString(text, &guid)) ? std::optional(guid)
                                                                            : std::nullopt;
}

std::optional<long> parseLong(std::wstring_view text) noexcept {
    text.remove_prefix(std::min(text.find_first_not_of(L" \t\n\v\f\r"), text.size()));
    const int sign = text.starts_with(L'-') ? -1 : 1;
    if (text.starts_with(L'-') || text.starts_with(L'+')) {
        text.remove_prefix(1);
    }
    const std::wstring_view digits = text.substr(0, text.find_first_not_of(L"0123456789"));
    int64_t number = 0;
    for (const wchar_t digit : digits) {
        number = number * 10 + sign * (digit - L'0');
        if (!std::in_range<long>(number)) {
            return std::nullopt;
        }
    }
    return digits.empty() ? std::nullopt : std::optional(static_cast<long>(number));
}

tBstr makeBstr(std::wstring_view text) {
    tBstr copy(SysAllocStringLen(text.data(), static_cast<UINT>(text.size())));
    if (!copy) {
        throw std::bad_alloc();
    }
    return copy;
}

tBstr makeBstr(const GUID& guid) {
    return makeBstr(win32_utils::guidToString(guid));
}

sPath::sPath(std::wstring_view path) : head(path.substr(0, path.find(L':'))) {
    if (head.size() < path.size()) {
        rest = path.substr(head.size() + 1);
    }
}

}  // namespace vnbase
