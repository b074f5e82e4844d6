#include "win32/ErrorText.h"

#include <dshow.h>

#include <array>

namespace win32_utils {

std::wstring getErrorText(HRESULT hr) {
    std::array<wchar_t, 256> text{};
    if (AMGetErrorTextW(hr, text.data(), text.size()) == 0) {
        return {};
    }
    text.back() = L'\0';
    return text.data();
}

}  // namespace win32_utils
