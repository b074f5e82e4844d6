#include "vnbase/module/DShowDLLModuleManager.h"

#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "vnbase/error/Errors.h"
#include "vnbase/log/Log.h"
#include "win32/ModuleFile.h"
#include "win32/Strings.h"

using namespace win32_utils;

namespace vnbase {
namespace {

constexpr const char* kSource = "DShowDLLModuleManager";
constexpr sLogSite kLogNotLoaded{kSource, 124};
constexpr sErrorSite kNotLoaded{0x50001, kSource, 127};
constexpr sLogSite kLogNoEntry{kSource, 134};
constexpr sErrorSite kNoEntry{0x50002, kSource, 137};
constexpr sLogSite kLogNoNode{kSource, 204};
constexpr sLogSite kLogTooOld{kSource, 213};

constexpr uint32_t kOldestMajorVersion = 3;

std::vector<std::wstring> findFiles(const std::wstring& pattern) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry;
    if (const HANDLE first = FindFirstFileW(pattern.c_str(), &entry); first != INVALID_HANDLE_VALUE) {
        const tOwned<HANDLE, FindClose> search(first);
        do {
            names.emplace_back(entry.cFileName);
        } while (FindNextFileW(search.get(), &entry));
    }
    return names;
}

// Windows would otherwise stop the caller with a message box for a file that is no DLL.
tLibrary loadSilently(const std::wstring& path) {
    DWORD oldMode = 0;
    SetThreadErrorMode(SEM_FAILCRITICALERRORS, &oldMode);
    tLibrary library(LoadLibraryW(path.c_str()));
    SetThreadErrorMode(oldMode, nullptr);
    return library;
}

}  // namespace

CDShowDLLModuleManager::~CDShowDLLModuleManager() {
    // The owner's shut-down has unloaded every child, so a node still held here left the tree on its own. It
    // may have gone with its module's statics, and is not called again.
    for (sModuleRecord& record : records_) {
        static_cast<void>(record.rep.detach());
    }
}

std::wstring CDShowDLLModuleManager::getGlobalModuleFolder(const std::wstring& libraryFolder) {
    if (libraryFolder.empty()) {
        return {};
    }
    const std::wstring marker = libraryFolder + L"\\force_local_vda.txt";
    if (tOwned<FILE*, std::fclose>(_wfopen(marker.c_str(), L"r"))) {
        logText<kLogInformation, kLogFlagAdapterFolder>(
            "Found force_local_vda.txt file, ignoring the global vda directory.\n");
        return {};
    }
    wchar_t folder[MAX_PATH] = {};
    if (!SHGetSpecialFolderPathW(nullptr, folder, CSIDL_PROGRAM_FILES_COMMON, FALSE)) {
        return {};
    }
    return concat(folder, L"\\video device adapter\\3.1\\");
}

void CDShowDLLModuleManager::loadAll(const std::wstring& extension, const std::wstring& folder,
                                     const std::wstring& entryName) {
    for (const std::wstring& name : findFiles(folder + L"*." + extension)) {
        try {
            load(folder + name, entryName);
        } catch (...) {
            // Logged by load. One bad file must not keep the others out.
        }
    }
}

void CDShowDLLModuleManager::load(const std::wstring& path, const std::wstring& entryName) {
    if (std::ranges::find(records_, path, &sModuleRecord::path) != records_.end()) {
        return;
    }
    logText<kLogInformation>("Trying to load : \"", path, "\" using the funcname : \"", entryName, "\"\n");

    tLibrary library = loadSilently(path);
    if (!library) {
        logError(kLogNotLoaded, "Could not load file \"", path, "\"\n");
        raiseAt(kNotLoaded,
                concat(L"Could not load adapter file.", L"Could not load adapter file \"", path, L"\"."));
    }
    const auto entry =
        reinterpret_cast<void (*)()>(GetProcAddress(library.get(), wstringToUtf8(entryName).c_str()));
    if (!entry) {
        const auto text =
            concat(L"Could not load the function \"", entryName, L"\" from the module \"", path, L"\"\n");
        logError(kLogNoEntry, text);
        raiseAt(kNoEntry, L"Could not load module function." + text);
    }
    records_.push_back({path, std::move(library), reinterpret_cast<tGetAdapterModuleRep>(entry), nullptr});

    if (isLogEnabled(kLogDetails, kLogFlagDetails)) {
        getLogStream() << "Loaded DShow Module : \"" << path << "\" " << getFileVersionString(path) << "\n";
    }
}

bool CDShowDLLModuleManager::bind(sModuleRecord& record) noexcept {
    if (record.rep) {
        return true;
    }
    try {
        const auto node = adopt(record.entry());
        if (!node) {
            logError(kLogNoNode, "Could not bind module : ", record.path, "\n");
            return false;
        }
        sModuleVersion version{};
        node->getVersion(&version);
        if (version.major < kOldestMajorVersion) {
            logError(kLogTooOld, "Could not bind module \"", record.path,
                     "\", because it has a older version then the loading library.\n");
            return false;
        }
        node->setParent(owner_);
        onModuleBound(node.get());
        record.rep = node;
        logText<kLogInformation>("Module \"", record.path, "\" bound.\n");
    } catch (...) {
        // The module stays loaded, and is offered binding again at the next start.
    }
    return static_cast<bool>(record.rep);
}

void CDShowDLLModuleManager::bindAll() {
    for (sModuleRecord& record : records_) {
        bind(record);
    }
}

void CDShowDLLModuleManager::unbind(sModuleRecord& record) {
    record.rep.releaseInterface();
    logText<kLogInformation>("Module \"", record.path, "\" unbound.\n");
}

void CDShowDLLModuleManager::unload(IDShowModuleRep* node) {
    const auto record =
        std::ranges::find_if(records_, [node](const sModuleRecord& r) { return r.rep && r.rep == node; });
    if (record != records_.end()) {
        unbind(*record);
        onModuleUnloading(record->module.get());
        records_.erase(record);
    }
}

}  // namespace vnbase
