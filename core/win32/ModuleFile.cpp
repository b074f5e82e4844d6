#include "win32/ModuleFile.h"

#include <array>
#include <vector>

#include "win32/Strings.h"

namespace win32_utils {

std::wstring getModuleFileName(HMODULE module) {
    std::array<wchar_t, MAX_PATH> path{};
    GetModuleFileNameW(module, path.data(), path.size());
    path.back() = L'\0';
    return path.data();
}

std::wstring getModuleFolder(HMODULE module) {
    const std::wstring path = getModuleFileName(module);
    return path.substr(0, path.rfind(L'\\') + 1);
}

std::wstring getFileVersionString(const std::wstring& path) {
    std::vector<BYTE> resource(GetFileVersionInfoSizeW(path.c_str(), nullptr));
    void* block = nullptr;
    UINT length = 0;
    if (resource.empty() || !GetFileVersionInfoW(path.c_str(), 0, resource.size(), resource.data()) ||
        !VerQueryValueW(resource.data(), L"\\", &block, &length) || length < sizeof(VS_FIXEDFILEINFO)) {
        return {};
    }
    const auto& info = *static_cast<const VS_FIXEDFILEINFO*>(block);
    return concat(HIWORD(info.dwFileVersionMS), L".", LOWORD(info.dwFileVersionMS), L".",
                  HIWORD(info.dwFileVersionLS), L".", LOWORD(info.dwFileVersionLS));
}

}  // namespace win32_utils
