#include "win32/ModuleFile.h"

#include <array>
#include <vector>

#include "win32/Strings.h"

namespace win32_utils {
namespace {

struct sModulePath {
    std::wstring text;
    bool whole;
};

sModulePath readModuleFileName(HMODULE module) {
    std::array<wchar_t, MAX_PATH> path{};
    const DWORD length = GetModuleFileNameW(module, path.data(), path.size());
    if (length == 0) {
        return {{}, false};
    }
    path.back() = L'\0';
    // A path that fills the buffer has been cut.
    return {path.data(), length < path.size()};
}

}  // namespace

std::wstring getModuleFileName(HMODULE module) {
    return readModuleFileName(module).text;
}

std::wstring getModuleFolder(HMODULE module) {
    const sModulePath path = readModuleFileName(module);
    // A cut path names some folder above the module's own, or one that does not exist.
    return path.whole ? path.text.substr(0, path.text.rfind(L'\\') + 1) : std::wstring();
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
