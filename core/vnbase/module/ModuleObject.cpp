#include "vnbase/module/ModuleObject.h"

#include <algorithm>
#include <atomic>

#include "win32/ComPtr.h"
#include "win32/ModuleFile.h"

namespace __gnu_cxx {
// Gives back the C++ runtime's pool for exceptions thrown when memory runs out.
void __freeres() noexcept;
}  // namespace __gnu_cxx

// The thread library that the C++ runtime uses never frees the TLS index that it takes when a thread of the
// module first throws. A plug-in file is loaded anew on every start, so each index would cost the process one
// of its slots for good. The link routes the runtime's TlsAlloc here, which notes what this module took.
extern "C" {
extern DWORD(WINAPI* __real___imp_TlsAlloc)();
DWORD WINAPI noteTlsAlloc();
DWORD(WINAPI* __wrap___imp_TlsAlloc)() = noteTlsAlloc;
}

namespace {

constexpr size_t kNotedTlsIndices = 8;
std::atomic<DWORD> notedTlsIndices[kNotedTlsIndices];
std::atomic<size_t> notedTlsCount = 0;

// The runtime keeps state for each thread that has thrown (the thread library's record of it, the
// thread-local variables of the exception handling) until the thread ends. For the thread that frees the
// file, the module's own thread-detach callbacks give it back now, since the module won't see that thread
// end.
void endRuntimeThreadState() {
    HMODULE self = nullptr;
    if (!GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<const wchar_t*>(&endRuntimeThreadState), &self)) {
        return;
    }
    const auto* base = reinterpret_cast<const BYTE*>(self);
    const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(
        base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& entry = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_TLS];
    if (entry.VirtualAddress == 0) {
        return;
    }
    const auto* tls = reinterpret_cast<const IMAGE_TLS_DIRECTORY*>(base + entry.VirtualAddress);
    for (auto* callback = reinterpret_cast<PIMAGE_TLS_CALLBACK*>(tls->AddressOfCallBacks);
         callback && *callback; ++callback) {
        (*callback)(self, DLL_THREAD_DETACH, nullptr);
    }
}

// Constructed before the other statics of the module, so destroyed after them: the last code of the module
// that runs when its file is detached.
const struct sRuntimeRelease {
    sRuntimeRelease() = default;
    ~sRuntimeRelease() {
        endRuntimeThreadState();
        __gnu_cxx::__freeres();
        const size_t count = std::min(notedTlsCount.load(), kNotedTlsIndices);
        for (size_t i = 0; i < count; ++i) {
            TlsFree(notedTlsIndices[i]);
        }
    }
} runtimeRelease __attribute__((init_priority(101)));

}  // namespace

DWORD WINAPI noteTlsAlloc() {
    const DWORD index = __real___imp_TlsAlloc();
    if (index != TLS_OUT_OF_INDEXES) {
        if (const size_t slot = notedTlsCount++; slot < kNotedTlsIndices) {
            notedTlsIndices[slot] = index;
        }
    }
    return index;
}

namespace vnbase {
namespace {

HMODULE moduleHandle = nullptr;

// Carries one reference. A plain pointer, so that it can still be read after the static destructors have run.
IDShowModuleRep* moduleObject = nullptr;

bool staticsEnded = false;

const struct sExitCleanUp {
    ~sExitCleanUp() {
        setModuleObject(nullptr);
        staticsEnded = true;
    }
} exitCleanUp;

}  // namespace

IDShowModuleRep* getModuleObject() {
    return moduleObject;
}

void setModuleObject(IDShowModuleRep* module) {
    const auto old = adopt(std::exchange(moduleObject, tComPtr(module).detach()));
}

void releaseModuleObject(IDShowModuleRep* node) {
    if (moduleObject == node) {
        setModuleObject(nullptr);
    }
}

void forgetModuleObject(IDShowModuleRep* node) {
    if (moduleObject == node) {
        moduleObject = nullptr;
    }
}

bool haveStaticsEnded() {
    return staticsEnded;
}

void storeModuleHandle(HMODULE handle, bool disableThreadNotifications) {
    moduleHandle = handle;
    if (disableThreadNotifications) {
        DisableThreadLibraryCalls(handle);
    }
}

void releaseModuleObject() {
    if (moduleObject) {
        moduleObject->shutdown(true);
        setModuleObject(nullptr);
    }
    moduleHandle = nullptr;
}

std::wstring getLibraryPath() {
    return win32_utils::getModuleFileName(moduleHandle);
}

std::wstring getLibraryFolder() {
    return win32_utils::getModuleFolder(moduleHandle);
}

}  // namespace vnbase
