#pragma once

#include <windows.h>

#include <string>

namespace win32_utils {

// At most 259 characters, cut when the path is longer; empty when the system can't tell it.
std::wstring getModuleFileName(HMODULE module);

// The module's path up to and including its last backslash. Empty when the path can't be learnt whole.
std::wstring getModuleFolder(HMODULE module);

// The four numbers of a file's version resource, as in "3.1.0.27"; empty when it has none.
std::wstring getFileVersionString(const std::wstring& path);

}  // namespace win32_utils
