#include "tests/support/ImportFaults.h"

#include <oleauto.h>
#include <process.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include <gtest/gtest.h>

#include "win32/Owned.h"
#include "win32/Strings.h"

CImportFaults* CImportFaults::active = nullptr;

namespace {

// Each replacement calls the function that the import table named before.
template <const char* Name>
void* original = nullptr;

template <const char* Name, auto Failure>
struct tHook;

template <const char* Name, class R, class... A, R (*Failure)(A...)>
struct tHook<Name, Failure> {
    static R replacement(A... arguments) {
        if (CImportFaults* faults = CImportFaults::active; faults && faults->shouldFail(Name)) {
            return Failure(arguments...);
        }
        return reinterpret_cast<R (*)(A...)>(original<Name>)(arguments...);
    }
};

template <class R, class... A>
R noMemory(A...) {
    errno = ENOMEM;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return R{};
}

template <class... A>
DWORD waitFailed(A...) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
}

constexpr char kMalloc[] = "malloc";
constexpr char kCalloc[] = "calloc";
constexpr char kRealloc[] = "realloc";
constexpr char kTaskAlloc[] = "CoTaskMemAlloc";
constexpr char kTaskRealloc[] = "CoTaskMemRealloc";
constexpr char kSysAlloc[] = "SysAllocString";
constexpr char kSysAllocLen[] = "SysAllocStringLen";
constexpr char kSysAllocByteLen[] = "SysAllocStringByteLen";
constexpr char kSysReAlloc[] = "SysReAllocString";
constexpr char kSysReAllocLen[] = "SysReAllocStringLen";
constexpr char kWaitOne[] = "WaitForSingleObject";
constexpr char kWaitOneEx[] = "WaitForSingleObjectEx";
constexpr char kWaitMany[] = "WaitForMultipleObjects";
constexpr char kWaitManyEx[] = "WaitForMultipleObjectsEx";
constexpr char kMsgWait[] = "MsgWaitForMultipleObjects";
constexpr char kMsgWaitEx[] = "MsgWaitForMultipleObjectsEx";
constexpr char kDuplicate[] = "DuplicateHandle";
constexpr char kModuleFileName[] = "GetModuleFileNameW";
constexpr char kCreateMutexA[] = "CreateMutexA";
constexpr char kCreateMutexW[] = "CreateMutexW";
constexpr char kCreateEventA[] = "CreateEventA";
constexpr char kCreateEventW[] = "CreateEventW";
constexpr char kBeginThread[] = "_beginthreadex";

// As when the system has no thread to give.
uintptr_t threadRefused(void*, unsigned, unsigned(__stdcall*)(void*), void*, unsigned, unsigned*) {
    errno = EAGAIN;
    return 0;
}

DWORD cutModuleFileName(HMODULE module, LPWSTR buffer, DWORD size) {
    if (!CImportFaults::active->cutPath() || size == 0) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    // As for a library whose name is too long for the buffer: its folder, then the start of its name.
    std::wstring path(32'768, L'\0');
    const auto original = reinterpret_cast<decltype(&GetModuleFileNameW)>(::original<kModuleFileName>);
    path.resize(original(module, path.data(), path.size()));
    path.resize(path.rfind(L'\\') + 1);
    path.resize(std::max<size_t>(path.size() + 1, size), L'x');
    win32_utils::copyTerminated(path, {buffer, size});
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
}

struct sKnown {
    const char* name;
    void* replacement;
    void** original;
};

// `real` is there to check that the failure has the platform's signature.
template <const char* Name, auto Failure>
sKnown known(decltype(Failure) real) {
    (void)real;
    return {Name, reinterpret_cast<void*>(&tHook<Name, Failure>::replacement), &original<Name>};
}

// The signatures are the platform's; on x64 every calling convention is the same one.
const std::vector<sKnown>& knownFunctions() {
    static const std::vector<sKnown> table{
        known<kMalloc, &noMemory<void*, size_t>>(&malloc),
        known<kCalloc, &noMemory<void*, size_t, size_t>>(&calloc),
        known<kRealloc, &noMemory<void*, void*, size_t>>(&realloc),
        known<kTaskAlloc, &noMemory<LPVOID, SIZE_T>>(&CoTaskMemAlloc),
        known<kTaskRealloc, &noMemory<LPVOID, LPVOID, SIZE_T>>(&CoTaskMemRealloc),
        known<kSysAlloc, &noMemory<BSTR, const OLECHAR*>>(&SysAllocString),
        known<kSysAllocLen, &noMemory<BSTR, const OLECHAR*, UINT>>(&SysAllocStringLen),
        known<kSysAllocByteLen, &noMemory<BSTR, LPCSTR, UINT>>(&SysAllocStringByteLen),
        known<kSysReAlloc, &noMemory<INT, BSTR*, const OLECHAR*>>(&SysReAllocString),
        known<kSysReAllocLen, &noMemory<INT, BSTR*, const OLECHAR*, UINT>>(&SysReAllocStringLen),
        known<kWaitOne, &waitFailed<HANDLE, DWORD>>(&WaitForSingleObject),
        known<kWaitOneEx, &waitFailed<HANDLE, DWORD, BOOL>>(&WaitForSingleObjectEx),
        known<kWaitMany, &waitFailed<DWORD, const HANDLE*, BOOL, DWORD>>(&WaitForMultipleObjects),
        known<kWaitManyEx, &waitFailed<DWORD, const HANDLE*, BOOL, DWORD, BOOL>>(&WaitForMultipleObjectsEx),
        known<kMsgWait, &waitFailed<DWORD, const HANDLE*, BOOL, DWORD, DWORD>>(&MsgWaitForMultipleObjects),
        known<kMsgWaitEx, &waitFailed<DWORD, const HANDLE*, DWORD, DWORD, DWORD>>(
            &MsgWaitForMultipleObjectsEx),
        known<kDuplicate, &noMemory<BOOL, HANDLE, HANDLE, HANDLE, LPHANDLE, DWORD, BOOL, DWORD>>(
            &DuplicateHandle),
        known<kModuleFileName, &cutModuleFileName>(&GetModuleFileNameW),
        known<kCreateMutexA, &noMemory<HANDLE, LPSECURITY_ATTRIBUTES, BOOL, LPCSTR>>(&CreateMutexA),
        known<kCreateMutexW, &noMemory<HANDLE, LPSECURITY_ATTRIBUTES, BOOL, LPCWSTR>>(&CreateMutexW),
        known<kCreateEventA, &noMemory<HANDLE, LPSECURITY_ATTRIBUTES, BOOL, BOOL, LPCSTR>>(&CreateEventA),
        known<kCreateEventW, &noMemory<HANDLE, LPSECURITY_ATTRIBUTES, BOOL, BOOL, LPCWSTR>>(&CreateEventW),
        known<kBeginThread, &threadRefused>(&_beginthreadex),
    };
    return table;
}

const sKnown& knownFunction(std::string_view name) {
    for (const sKnown& entry : knownFunctions()) {
        if (name == entry.name) {
            return entry;
        }
    }
    throw std::invalid_argument("no replacement for " + std::string(name));
}

}  // namespace

namespace image_imports {

void forEachByName(BYTE* base, DWORD names, DWORD slots,
                   const std::function<void(const char*, void**)>& each) {
    const auto* name = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + names);
    auto* slot = reinterpret_cast<IMAGE_THUNK_DATA*>(base + slots);
    for (; name->u1.AddressOfData != 0; ++name, ++slot) {
        if (!IMAGE_SNAP_BY_ORDINAL(name->u1.Ordinal)) {
            each(reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + name->u1.AddressOfData)->Name,
                 reinterpret_cast<void**>(&slot->u1.Function));
        }
    }
}

void writeSlot(void** slot, void* value) {
    DWORD protection = 0;
    VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection);
    *slot = value;
    VirtualProtect(slot, sizeof *slot, protection, &protection);
}

std::string placeOf(const void* address) {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       static_cast<LPCWSTR>(address), &module);
    if (!module) {
        return "?";
    }
    char name[MAX_PATH] = {};
    GetModuleFileNameA(module, name, sizeof name);
    const char* leaf = std::strrchr(name, '\\');
    const auto* base = reinterpret_cast<const BYTE*>(module);
    const auto& nt = *reinterpret_cast<const IMAGE_NT_HEADERS*>(
        base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
    char text[MAX_PATH + 64];
    std::snprintf(text, sizeof text, "%s 0x%llx", leaf ? leaf + 1 : name,
                  static_cast<unsigned long long>(static_cast<const BYTE*>(address) - base) +
                      nt.OptionalHeader.ImageBase);
    return text;
}

}  // namespace image_imports

using image_imports::writeSlot;

const std::vector<std::string_view> CImportFaults::kAllocations{
    kMalloc,   kCalloc,      kRealloc,         kTaskAlloc,  kTaskRealloc,
    kSysAlloc, kSysAllocLen, kSysAllocByteLen, kSysReAlloc, kSysReAllocLen};
const std::vector<std::string_view> CImportFaults::kWaits{kWaitOne,    kWaitOneEx, kWaitMany,
                                                          kWaitManyEx, kMsgWait,   kMsgWaitEx};

HMODULE CImportFaults::library() {
    return GetModuleHandleW(L"Morvane.dll");
}

CImportFaults::CImportFaults(std::vector<std::string_view> functions, HMODULE module) {
    if (active) {
        throw std::logic_error("import faults are already in place");
    }
    std::vector<const sKnown*> wanted;
    for (const std::string_view name : functions) {
        wanted.push_back(&knownFunction(name));
    }
    auto* const base = reinterpret_cast<BYTE*>(module);
    const auto& dos = *reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto& nt = *reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos.e_lfanew);
    const auto& directory = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (directory.VirtualAddress == 0) {
        throw std::invalid_argument("the module imports nothing");
    }
    for (auto* dll = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         dll->Name != 0; ++dll) {
        image_imports::forEachByName(base,
                                     dll->OriginalFirstThunk ? dll->OriginalFirstThunk : dll->FirstThunk,
                                     dll->FirstThunk, [&](const char* name, void** slot) {
                                         for (const sKnown* entry : wanted) {
                                             if (std::string_view(name) == entry->name) {
                                                 *entry->original = *slot;
                                                 patches_.push_back({slot, *slot});
                                                 hookedNames_.emplace_back(name);
                                             }
                                         }
                                     });
    }
    active = this;
    for (const sPatch& patch : patches_) {
        for (const sKnown* entry : wanted) {
            if (*entry->original == patch.original) {
                writeSlot(patch.slot, entry->replacement);
            }
        }
    }
}

CImportFaults::~CImportFaults() {
    for (const sPatch& patch : patches_) {
        writeSlot(patch.slot, patch.original);
    }
    active = nullptr;
}

void CImportFaults::fail(size_t first, size_t count) {
    oneIn_ = 0;
    if (first == kNever || count == 0) {
        first_ = kNever;
        return;
    }
    first_ = kNever;
    calls_ = 0;
    struck_ = 0;
    firstStruck_ = nullptr;
    last_ = first + (count - 1);
    first_ = first;
}

void CImportFaults::failAtRandom(uint64_t seed, size_t oneIn) {
    first_ = kNever;
    calls_ = 0;
    struck_ = 0;
    firstStruck_ = nullptr;
    seed_ = seed;
    oneIn_ = std::max<size_t>(oneIn, 1);
    last_ = SIZE_MAX;
    first_ = 0;
}

bool CImportFaults::shouldFail(const char* name) {
    if (first_ == kNever) {
        return false;
    }
    const size_t call = calls_++;
    if (call < first_ || call > last_) {
        return false;
    }
    if (const size_t oneIn = oneIn_; oneIn != 0) {
        // SplitMix64 of the call's number: each number is a draw of its own.
        uint64_t draw = seed_ + (call + 1) * 0x9E3779B97F4A7C15ULL;
        draw = (draw ^ (draw >> 30)) * 0xBF58476D1CE4E5B9ULL;
        draw = (draw ^ (draw >> 27)) * 0x94D049BB133111EBULL;
        if ((draw ^ (draw >> 31)) % oneIn != 0) {
            return false;
        }
        std::array<void*, 24> frames{};
        const USHORT length = RtlCaptureStackBackTrace(1, frames.size(), frames.data(), nullptr);
        if (spare_ && spare_({frames.data(), length})) {
            return false;
        }
        ++struck_;
        const char* none = nullptr;
        firstStruck_.compare_exchange_strong(none, name);
        static const bool tracing = GetEnvironmentVariableA("MORVANE_FAULT_TRACE", nullptr, 0) != 0;
        if (tracing) {
            std::fprintf(stderr, "call %zu, %s failed on thread %lu, called from\n%s", call, name,
                         GetCurrentThreadId(), describeTrace({frames.data(), length}).c_str());
            std::fflush(stderr);
        }
        return true;
    }
    if (spare_) {
        std::array<void*, 24> frames{};
        const USHORT length = RtlCaptureStackBackTrace(1, frames.size(), frames.data(), nullptr);
        if (spare_({frames.data(), length})) {
            return false;
        }
    }
    ++struck_;
    const char* none = nullptr;
    if (firstStruck_.compare_exchange_strong(none, name)) {
        traceLength_ = RtlCaptureStackBackTrace(1, trace_.size(), trace_.data(), nullptr);
        if (GetEnvironmentVariableA("MORVANE_FAULT_TRACE", nullptr, 0) != 0) {
            std::fprintf(stderr, "%s failed, called from\n%s", name, struckTrace().c_str());
            std::fflush(stderr);
        }
    }
    return true;
}

std::string CImportFaults::struckTrace() const {
    return describeTrace({trace_.data(), traceLength_});
}

std::string CImportFaults::describeTrace(std::span<void* const> trace) {
    std::string text;
    for (void* const address : trace) {
        text += image_imports::placeOf(address);
        text += '\n';
    }
    return text;
}

std::string CImportFaults::firstStruck() const {
    const char* name = firstStruck_;
    return name ? name : "";
}

namespace child_tries {
namespace {

constexpr const char* kVariable = "MORVANE_CHILD_TRY";
constexpr std::string_view kStruckLine = "\n[child try] struck ";

// Whether the heap is whole. Wine's check of a whole heap also reports blocks that another thread is
// allocating, reallocating or freeing at that moment, so only damage that is still there a little later
// counts.
bool isWhole(HANDLE heap) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (attempt > 0) {
            Sleep(20);
        }
        if (HeapValidate(heap, 0, nullptr)) {
            return true;
        }
    }
    return false;
}

// Every heap of the process is whole, block by block, or the text names those that are not. A try that wrote
// past a block or freed one twice fails here, where its number and the trace of its failed call are known,
// and not in a later try or a later test that happens to meet the damage.
std::string damagedHeaps() {
    std::vector<HANDLE> heaps(64);
    for (DWORD count; (count = GetProcessHeaps(heaps.size(), heaps.data())) > heaps.size();) {
        heaps.resize(count);
    }
    heaps.resize(std::min<size_t>(GetProcessHeaps(heaps.size(), heaps.data()), heaps.size()));
    std::string damaged;
    for (size_t index = 0; index < heaps.size(); ++index) {
        if (!isWhole(heaps[index])) {
            damaged += ' ';
            damaged += std::to_string(index);
            damaged += heaps[index] == GetProcessHeap() ? " (the process heap)" : "";
        }
    }
    return damaged;
}

std::string tail(const std::string& text, size_t length = 6'000) {
    return text.size() <= length ? text : "..." + text.substr(text.size() - length);
}

}  // namespace

std::optional<std::string> argument() {
    static const std::optional<std::string> value = []() -> std::optional<std::string> {
        char text[256] = {};
        const DWORD length = GetEnvironmentVariableA(kVariable, text, sizeof text);
        // Programs that the try itself starts are no tries.
        SetEnvironmentVariableA(kVariable, nullptr);
        if (length == 0 || length >= sizeof text) {
            return std::nullopt;
        }
        return std::string(text, length);
    }();
    return value;
}

sOutcome runThisTest(std::string_view argument, DWORD timeoutMs) {
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    std::wstring program(32'768, L'\0');
    program.resize(GetModuleFileNameW(nullptr, program.data(), program.size()));
    auto command = win32_utils::concat(L"\"", program, L"\" --gtest_filter=",
                                       win32_utils::utf8ToWString(test->test_suite_name()), L".",
                                       win32_utils::utf8ToWString(test->name()));

    const auto outputPath = std::filesystem::temp_directory_path() /
                            ("MorvaneChildTry" + std::to_string(GetCurrentProcessId()) + ".txt");
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    tHandle output(CreateFileW(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               &inherited, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (output.get() == INVALID_HANDLE_VALUE) {
        (void)output.detach();
        return {-2, "the output file could not be made"};
    }

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = output.get();
    startup.hStdError = output.get();
    PROCESS_INFORMATION started{};
    SetEnvironmentVariableA(kVariable, std::string(argument).c_str());
    // Under load, Wine now and then fails to start a process at the first attempt.
    BOOL created = FALSE;
    DWORD error = 0;
    for (int attempt = 0; attempt < 5 && !created; ++attempt) {
        if (attempt > 0) {
            Sleep(200);
        }
        created = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                 &startup, &started);
        error = created ? 0 : GetLastError();
    }
    SetEnvironmentVariableA(kVariable, nullptr);
    output.reset();
    if (!created) {
        return {-2, "the child process could not be started: error " + std::to_string(error)};
    }
    const tHandle process(started.hProcess);
    const tHandle thread(started.hThread);
    long exitCode = -1;
    if (WaitForSingleObject(process.get(), timeoutMs) == WAIT_OBJECT_0) {
        DWORD code = 0;
        GetExitCodeProcess(process.get(), &code);
        exitCode = static_cast<long>(code);
    } else {
        TerminateProcess(process.get(), 1);
        WaitForSingleObject(process.get(), 30'000);
    }
    std::string text;
    if (FILE* file = _wfopen(outputPath.c_str(), L"rb")) {
        char block[4096];
        for (size_t read; (read = std::fread(block, 1, sizeof block, file)) > 0;) {
            text.append(block, read);
        }
        std::fclose(file);
    }
    std::error_code ignored;
    std::filesystem::remove(outputPath, ignored);
    return {exitCode, std::move(text)};
}

std::vector<sTries> parts(size_t count) {
    std::vector<sTries> all;
    for (size_t first = 0; first < count; ++first) {
        all.push_back({first, count});
    }
    return all;
}

std::string partName(const testing::TestParamInfo<sTries>& part) {
    return "tries" + std::to_string(part.param.first) + "by" + std::to_string(part.param.step);
}

void PrintTo(const sTries& part, std::ostream* stream) {
    *stream << "tries " << part.first << ", " << part.first + part.step << ", " << part.first + 2 * part.step
            << " ...";
}

size_t sweep(const std::function<size_t(size_t)>& tryOne, size_t limit, DWORD timeoutMs) {
    return sweep(tryOne, sTries{}, limit, timeoutMs);
}

size_t sweep(const std::function<size_t(size_t)>& tryOne, sTries tries, size_t limit, DWORD timeoutMs) {
    if (const auto given = argument()) {
        const size_t struck = tryOne(std::stoul(*given));
        const std::string damaged = damagedHeaps();
        EXPECT_EQ(damaged, "") << "heaps damaged after the try, of the process's "
                               << GetProcessHeaps(0, nullptr);
        std::printf("%.*s%zu\n", static_cast<int>(kStruckLine.size()), kStruckLine.data(), struck);
        std::fflush(stdout);
        return 0;
    }
    size_t failed = 0;
    size_t tried = 0;
    for (size_t number = tries.first; number < limit; number += std::max<size_t>(tries.step, 1)) {
        const sOutcome outcome = runThisTest(std::to_string(number), timeoutMs);
        ++tried;
        const size_t at = outcome.output.rfind(kStruckLine);
        const bool ended = at != std::string::npos;
        if (outcome.exitCode != 0 || !ended) {
            // The first few in full; the rest only counted.
            if (++failed <= 5) {
                ADD_FAILURE() << "try " << number
                              << (outcome.exitCode == -1
                                      ? " did not end in time"
                                      : " ended with exit code " + std::to_string(outcome.exitCode))
                              << ":\n"
                              << tail(outcome.output);
            }
        }
        if (ended && std::strtoull(outcome.output.c_str() + at + kStruckLine.size(), nullptr, 10) == 0) {
            EXPECT_GT(number, 0U) << "no call of the scenario failed: the sweep tried nothing";
            EXPECT_EQ(failed, 0U) << "tries that failed, of " << tried;
            std::printf("[sweep] %zu tries, from try %zu to try %zu, in which no call failed\n", tried,
                        tries.first, number);
            return tried;
        }
    }
    ADD_FAILURE() << "the sweep did not end within " << limit << " tries; " << failed << " of " << tried
                  << " failed";
    return tried;
}

}  // namespace child_tries
