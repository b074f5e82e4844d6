#include "morvane/LogUtil.h"

#include <share.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <cwchar>
#include <string_view>

#include "vnbase/log/Log.h"
#include "vnbase/module/ModuleObject.h"
#include "win32/ModuleFile.h"
#include "win32/Registry.h"
#include "win32/Strings.h"

using namespace vnbase;
using namespace win32_utils;

namespace morvane_dll {
namespace {

constexpr const wchar_t* kSettingsKey = L"Software\\Halvorne\\VN3.0";
constexpr uint32_t kUnset = 0xFFFFFFFF;

std::optional<uint32_t> readSetting(const wchar_t* name) {
    return readRegistryNumber(HKEY_CURRENT_USER, kSettingsKey, name);
}

uint32_t readLevelWord() {
    const uint32_t levelWord = readSetting(L"LibraryLogLevel").value_or(kUnset);
    return levelWord != kUnset ? levelWord : kLogErrors;
}

bool isFileWanted() {
    const auto wanted = readSetting(L"LibraryLogFile");
    return (wanted ? *wanted : readSetting(L"dbgOutputFile").value_or(0)) != 0;
}

// Empty when there is none: a default name without the library's folder would be made in the working
// directory.
std::wstring readFileName(const std::wstring& libraryFolder) {
    const auto name = readRegistryText(HKEY_CURRENT_USER, kSettingsKey, L"LibraryLogFileName", 1024);
    if (name && name->size() >= 4) {
        return *name;
    }
    return libraryFolder.empty() ? std::wstring() : libraryFolder + L"debug_output.txt";
}

struct sDateAndTime {
    sDateAndTime() {
        _wstrdate(date);
        _wstrtime(time);
    }
    wchar_t date[9];
    wchar_t time[9];
};

// Converts in blocks on the stack, so that a piece is written whole when memory runs out. A block ends
// between whole characters.
void writeUtf8(FILE* file, std::wstring_view text) noexcept {
    constexpr size_t kBlock = 256;
    while (!text.empty()) {
        size_t length = std::min(text.size(), kBlock);
        if (length < text.size() && IS_HIGH_SURROGATE(text[length - 1])) {
            --length;
        }
        std::array<char, kBlock * 3> narrow;
        const int written =
            WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(length), narrow.data(),
                                static_cast<int>(narrow.size()), nullptr, nullptr);
        std::fwrite(narrow.data(), 1, std::max(written, 0), file);
        text.remove_prefix(length);
    }
}

std::wstring workingDirectory() {
    std::wstring path(GetCurrentDirectoryW(0, nullptr), L'\0');
    const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(path.size()), path.data());
    path.resize(length < path.size() ? length : 0);
    return path;
}

}  // namespace

morvane_dll_logutil::morvane_dll_logutil(const std::wstring& libraryFolder) : levelWord_(readLevelWord()) {
    if (levelWord_ != 0) {
        openOutputs(libraryFolder);
    }
    setLogTarget(this);
    writeStart();
}

morvane_dll_logutil::~morvane_dll_logutil() {
    setLogTarget(nullptr);
    if (hasOutput()) {
        std::array<wchar_t, 64> line{};
        const sDateAndTime now;
        std::swprintf(line.data(), line.size(), L"\nSession ended : %ls %ls\n\n", now.date, now.time);
        write(line.data());
    }
}

void morvane_dll_logutil::writeStart() noexcept {
    const sDateAndTime now;
    logText<kLogLifetime>("\nSession started : ", now.date, " ", now.time, "\n\n");
    if (!isLogEnabled(kLogDetails, kLogFlagDetails)) {
        return;
    }
    try {
        // Each line is made whole before it is written, so that lack of memory leaves out lines, not pieces.
        const std::wstring path = getLibraryPath();
        const std::wstring folder = concat(L"Current working dir at : ", workingDirectory(), L"\n");
        const std::wstring file =
            concat(L"Loaded file : ", path, L" Version : ", getFileVersionString(path), L"\n");
        getLogStream() << folder << file;
    } catch (const std::bad_alloc&) {
        // The log target holds this object by now, so the construction must not fail.
    }
}

void morvane_dll_logutil::openOutputs(const std::wstring& libraryFolder) {
    if (isFileWanted()) {
        if (const std::wstring name = readFileName(libraryFolder); !name.empty()) {
            OutputDebugStringW(concat(L"Trace file at : ", name, L"\n").substr(0, 359).c_str());
            file_.reset(_wfsopen(name.c_str(), L"at", _SH_DENYNO));
        }
    }
    const uint32_t debugger = readSetting(L"LibraryLogDebugOut").value_or(kUnset);
    debuggerOutput_ = debugger == kUnset ? IsDebuggerPresent() != FALSE : debugger == 1;
}

void morvane_dll_logutil::reportError(const sLogSite& site, std::wstring_view text) {
    if ((levelWord_ & 0xFFFF) < kLogErrors) {
        return;
    }
    constexpr const wchar_t* kFrame = L"\n---------------------------\n";
    const std::wstring entry =
        concat(kFrame, utf8ToWString(site.source), L"(", site.line, L") :\t", text, kFrame);
    if (file_) {
        write(entry.c_str());
    } else {
        OutputDebugStringW(entry.c_str());
    }
}

void morvane_dll_logutil::write(const wchar_t* text) noexcept {
    if (!text) {
        return;
    }
    if (file_) {
        // UTF-8: the runtime's own conversion drops a piece from the first character that its locale lacks.
        writeUtf8(file_.get(), text);
        std::fflush(file_.get());
    }
    if (debuggerOutput_) {
        OutputDebugStringW(text);
    }
}

}  // namespace morvane_dll
