#include "morvane/LogUtil.h"

#include <share.h>

#include <ctime>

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

std::wstring dateAndTime() {
    wchar_t date[9];
    wchar_t time[9];
    return concat(_wstrdate(date), L" ", _wstrtime(time));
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
    try {
        logText<kLogLifetime>("\nSession started : ", dateAndTime(), "\n\n");
        if (isLogEnabled(kLogDetails, kLogFlagDetails)) {
            const std::wstring path = getLibraryPath();
            getLogStream() << "Current working dir at : " << workingDirectory() << "\n";
            getLogStream() << "Loaded file : " << path << " Version : " << getFileVersionString(path) << "\n";
        }
    } catch (const std::bad_alloc&) {
        // The log target holds this object by now, so the construction must not fail.
    }
}

morvane_dll_logutil::~morvane_dll_logutil() {
    setLogTarget(nullptr);
    if (hasOutput()) {
        write(concat(L"\nSession ended : ", dateAndTime(), L"\n\n").c_str());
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

void morvane_dll_logutil::write(const wchar_t* text) {
    if (!text) {
        return;
    }
    if (file_) {
        // UTF-8: the runtime's own conversion drops a piece from the first character that its locale lacks.
        std::fputs(wstringToUtf8(text).c_str(), file_.get());
        std::fflush(file_.get());
    }
    if (debuggerOutput_) {
        OutputDebugStringW(text);
    }
}

}  // namespace morvane_dll
