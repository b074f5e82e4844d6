// What a module's own copy of the C++ runtime gives back to the process when the module's file is freed: the
// TLS indices that the thread library took, the heap of its records and of the runtime's thread-local
// variables, the state of the thread that frees the file, and the exception pool. A plug-in file is loaded
// and freed again and again in one process, and without this each round would cost the process a TLS slot and
// some memory.
//
// No code of the library calls into this file. The link options of vnbase route the runtime's TlsAlloc to
// __wrap___imp_TlsAlloc and name that symbol with -u, and so every module links this file. The release stays
// here with the wrapper: in a file of its own nothing would name it, the link would leave it out without a
// word, and every module would lose its clean-up.

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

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
void* vnThreadLibrary_malloc(size_t size);
void* vnThreadLibrary_calloc(size_t count, size_t size);
void* vnThreadLibrary_realloc(void* block, size_t size);
void vnThreadLibrary_free(void* block);
char* vnThreadLibrary_strdup(const char* text);
extern void(WINAPI* const vnThreadLibrary_InitializeCriticalSection)(CRITICAL_SECTION*);
DWORD(WINAPI* __wrap___imp_TlsAlloc)() = noteTlsAlloc;
}

namespace {

// The heap of what the thread library and the runtime's thread-local variables allocate, made at the first
// allocation and destroyed when the file is freed.
std::atomic<HANDLE> threadLibraryHeap = nullptr;

HANDLE theThreadLibraryHeap() {
    HANDLE heap = threadLibraryHeap.load(std::memory_order_acquire);
    if (heap) {
        return heap;
    }
    HANDLE made = HeapCreate(0, 0, 0);
    if (!made || threadLibraryHeap.compare_exchange_strong(heap, made, std::memory_order_acq_rel)) {
        return made;
    }
    HeapDestroy(made);
    return heap;
}

HMODULE ownModule() {
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<const wchar_t*>(&ownModule), &self);
    return self;
}

// Nothing of the module runs once its file is freed, so nothing that the thread library allocated is in use
// then. A program, and a library at the end of the process, leave the heap to the process, since other
// threads may still be running.

void endThreadLibraryHeap(HMODULE self) {
    using tShutdownQuery = BOOLEAN(WINAPI*)();
    const auto shuttingDown = reinterpret_cast<tShutdownQuery>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlDllShutdownInProgress")));
    if (self && self != GetModuleHandleW(nullptr) && shuttingDown && !shuttingDown()) {
        if (HANDLE heap = threadLibraryHeap.exchange(nullptr)) {
            HeapDestroy(heap);
        }
    }
}

constexpr size_t kNotedTlsIndices = 8;
std::atomic<DWORD> notedTlsIndices[kNotedTlsIndices];
std::atomic<size_t> notedTlsCount = 0;

// The runtime keeps state for each thread that has thrown (the thread library's record of it, the
// thread-local variables of the exception handling) until the thread ends. For the thread that frees the
// file, the module's own thread-detach callbacks give it back now, since the module won't see that thread
// end.
void endRuntimeThreadState(HMODULE self) {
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
        const HMODULE self = ownModule();
        if (self) {
            endRuntimeThreadState(self);
        }
        __gnu_cxx::__freeres();
        const size_t count = std::min(notedTlsCount.load(), kNotedTlsIndices);
        for (size_t i = 0; i < count; ++i) {
            TlsFree(notedTlsIndices[i]);
        }
        endThreadLibraryHeap(self);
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

// The allocations of the thread library and of the runtime's thread-local variables, renamed to these in the
// copy of them that every module links.
void* vnThreadLibrary_malloc(size_t size) {
    const HANDLE heap = theThreadLibraryHeap();
    return heap ? HeapAlloc(heap, 0, size) : nullptr;
}

void* vnThreadLibrary_calloc(size_t count, size_t size) {
    const HANDLE heap = theThreadLibraryHeap();
    if (!heap || (size != 0 && count > SIZE_MAX / size)) {
        return nullptr;
    }
    return HeapAlloc(heap, HEAP_ZERO_MEMORY, count * size);
}

void* vnThreadLibrary_realloc(void* block, size_t size) {
    if (!block) {
        return vnThreadLibrary_malloc(size);
    }
    const HANDLE heap = threadLibraryHeap.load(std::memory_order_acquire);
    if (!heap || size == 0) {
        vnThreadLibrary_free(block);
        return nullptr;
    }
    return HeapReAlloc(heap, 0, block, size);
}

void vnThreadLibrary_free(void* block) {
    if (const HANDLE heap = threadLibraryHeap.load(std::memory_order_acquire); heap && block) {
        HeapFree(heap, 0, block);
    }
}

char* vnThreadLibrary_strdup(const char* text) {
    const size_t size = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(vnThreadLibrary_malloc(size));
    return copy ? static_cast<char*>(std::memcpy(copy, text, size)) : nullptr;
}

// The locks of the thread library live on in its heap, and nothing deletes them; without debug information
// they leave nothing behind in the process's heap when that ends.
void WINAPI initialiseLockOfThreadLibrary(CRITICAL_SECTION* lock) {
    InitializeCriticalSectionEx(lock, 0, CRITICAL_SECTION_NO_DEBUG_INFO);
}

void(WINAPI* const vnThreadLibrary_InitializeCriticalSection)(CRITICAL_SECTION*) =
    initialiseLockOfThreadLibrary;
