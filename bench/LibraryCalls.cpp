#include "bench/LibraryCalls.h"

#include <windows.h>
#include <objbase.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>

namespace bench {
namespace {

std::atomic<int64_t> allocations = 0;
std::atomic<int64_t> heapBlocks = 0;
std::atomic<int64_t> registryReads = 0;

void* countNewBlock(void* block) {
    ++allocations;
    heapBlocks += block != nullptr;
    return block;
}

void* countedMalloc(size_t size) {
    return countNewBlock(std::malloc(size));
}

void* countedCalloc(size_t count, size_t size) {
    return countNewBlock(std::calloc(count, size));
}

void* countedRealloc(void* block, size_t size) {
    heapBlocks -= block != nullptr;
    return countNewBlock(std::realloc(block, size));
}

void countedFree(void* block) {
    heapBlocks -= block != nullptr;
    std::free(block);
}

void* countedTaskAlloc(SIZE_T size) {
    ++allocations;
    return CoTaskMemAlloc(size);
}

LSTATUS countedOpenKey(HKEY root, LPCWSTR key, DWORD options, REGSAM access, HKEY* opened) {
    ++registryReads;
    return RegOpenKeyExW(root, key, options, access, opened);
}

// Throws when the library does not import the function, so that a count of 0 always means no calls.
template <class Function>
void redirectImport(const std::string& name, Function* replacement) {
    auto* const base = reinterpret_cast<BYTE*>(GetModuleHandleW(L"Morvane.dll"));
    const auto* headers =
        reinterpret_cast<IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const DWORD imports = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;

    for (auto* dll = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports); dll->Name != 0; ++dll) {
        auto* slot = reinterpret_cast<Function**>(base + dll->FirstThunk);
        for (auto* entry = reinterpret_cast<ULONGLONG*>(base + dll->OriginalFirstThunk); *entry != 0;
             ++entry, ++slot) {
            if (!IMAGE_SNAP_BY_ORDINAL(*entry) &&
                name == reinterpret_cast<char*>(base + *entry + sizeof(WORD))) {
                DWORD protection = 0;
                VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection);
                *slot = replacement;
                VirtualProtect(slot, sizeof *slot, protection, &protection);
                return;
            }
        }
    }
    throw std::runtime_error("Morvane.dll does not import " + name);
}

}  // namespace

sLibraryCalls libraryCalls() {
    static bool counting = false;
    if (!std::exchange(counting, true)) {
        redirectImport("malloc", countedMalloc);
        redirectImport("calloc", countedCalloc);
        redirectImport("realloc", countedRealloc);
        redirectImport("free", countedFree);
        redirectImport("CoTaskMemAlloc", countedTaskAlloc);
        redirectImport("RegOpenKeyExW", countedOpenKey);
    }
    return {allocations, heapBlocks, registryReads};
}

}  // namespace bench
