#pragma once

#include <windows.h>

#include <string>

namespace win32_utils {

// DirectShow's text for an HRESULT: at most 255 characters, empty when it has none.
std::wstring getErrorText(HRESULT hr);

}  // namespace win32_utils
