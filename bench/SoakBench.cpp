#include <windows.h>
#include <vfw.h>

#include <atomic>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/Bench.h"
#include "win32/Owned.h"

namespace bench {
namespace {

struct sSoakRun {
    size_t oneIn;
    bool waitsToo;
};

// Longer than the suite's: the same six threads, for minutes, with seeds that differ from run to run.
constexpr int kSeconds = 120;
constexpr sSoakRun kRuns[] = {{200, false}, {1'000, true}};

constexpr DWORD kHeapDamaged = 3;
constexpr DWORD kHung = 4;

// Starts a program of this folder and answers its exit code.
DWORD runProgram(const std::wstring& program, const std::wstring& arguments, DWORD timeoutMs = INFINITE) {
    std::wstring folder(32'768, L'\0');
    folder.resize(GetModuleFileNameW(nullptr, folder.data(), folder.size()));
    folder.resize(folder.rfind(L'\\') + 1);
    std::wstring command = L"\"" + folder + program + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &started)) {
        return GetLastError();
    }
    const tHandle process(started.hProcess);
    const tHandle thread(started.hThread);
    if (WaitForSingleObject(process.get(), timeoutMs) != WAIT_OBJECT_0) {
        TerminateProcess(process.get(), kHung);
        WaitForSingleObject(process.get(), INFINITE);
    }
    DWORD code = 1;
    GetExitCodeProcess(process.get(), &code);
    return code;
}

// Runs the soak test in a program of its own, as the suite does, and answers its exit code.
DWORD runSoak(uint64_t seed, const sSoakRun& run) {
    SetEnvironmentVariableW(L"MORVANE_SOAK_SEED", std::to_wstring(seed).c_str());
    SetEnvironmentVariableW(L"MORVANE_SOAK_ONE_IN", std::to_wstring(run.oneIn).c_str());
    SetEnvironmentVariableW(L"MORVANE_SOAK_SECONDS", std::to_wstring(kSeconds).c_str());
    SetEnvironmentVariableW(L"MORVANE_SOAK_WAITS", run.waitsToo ? L"1" : L"0");
    return runProgram(L"soak_tests.exe", L"--gtest_filter=*Seed1");
}

}  // namespace

// Without the library: two threads that open and close a codec of the system for 20 s, while a third
// validates every heap. Wine's msvfw32 keeps its list of open codecs without a lock, and this damages the
// process heap or ends the process. Answers in a program of its own, with 0 when it lasted.
int openCodecsOnTwoThreads() {
    std::atomic<bool> ended = false;
    std::vector<std::thread> threads;
    for (int opener = 0; opener < 2; ++opener) {
        threads.emplace_back([&] {
            while (!ended) {
                if (const HIC codec = ICOpen(ICTYPE_VIDEO, mmioFOURCC('m', 'r', 'l', 'e'), ICMODE_QUERY)) {
                    ICClose(codec);
                }
            }
        });
    }
    for (const ULONGLONG end = GetTickCount64() + 20'000; GetTickCount64() < end; Sleep(5)) {
        HANDLE heaps[256];
        const DWORD count = GetProcessHeaps(std::size(heaps), heaps);
        for (DWORD heap = 0; heap < std::min<DWORD>(count, std::size(heaps)); ++heap) {
            if (!HeapValidate(heaps[heap], 0, nullptr)) {
                std::_Exit(kHeapDamaged);
            }
        }
    }
    ended = true;
    for (auto& thread : threads) {
        thread.join();
    }
    return 0;
}

// Without the library: one thread loads and frees the system's three codec DLLs for 20 s, as opening and
// closing codecs does, while four throw C++ exceptions and take stack traces. Wine 8 changes its list of
// loaded modules while the unwinder walks it without a lock, and the process ends.
int unloadWhileUnwinding() {
    std::atomic<bool> ended = false;
    std::vector<std::thread> threads;
    for (int thrower = 0; thrower < 4; ++thrower) {
        threads.emplace_back([&] {
            while (!ended) {
                try {
                    throw std::runtime_error("unwound");
                } catch (const std::exception&) {
                }
                void* frames[32];
                RtlCaptureStackBackTrace(0, std::size(frames), frames, nullptr);
            }
        });
    }
    for (const ULONGLONG end = GetTickCount64() + 20'000; GetTickCount64() < end;) {
        for (const wchar_t* name : {L"msrle32.dll", L"msvidc32.dll", L"iccvid.dll"}) {
            FreeLibrary(LoadLibraryW(name));
        }
    }
    ended = true;
    for (auto& thread : threads) {
        thread.join();
    }
    return 0;
}

namespace {

void showThePlatformsRace(const wchar_t* argument, const char* what) {
    int lasted = 0;
    constexpr int kTries = 3;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        const DWORD code = runProgram(L"morvane_bench.exe", argument, 60'000);
        lasted += code == 0;
        std::printf("  without the library, %s for 20 s: %s\n", what,
                    code == 0              ? "no harm"
                    : code == kHeapDamaged ? "a heap was damaged"
                    : code == kHung        ? "it hung"
                                           : "the process died");
    }
    std::printf("  (%d of %d lasted)\n", lasted, kTries);
}

}  // namespace

void soak() {
    // The soak keeps both of these apart: its codec calls take turns, and the codecs stay loaded.
    showThePlatformsRace(L"--open-codecs-on-two-threads", "two threads opening and closing a codec");
    showThePlatformsRace(L"--unload-while-unwinding",
                         "codec DLLs loaded and freed while four threads unwind");
    const uint64_t firstSeed = GetTickCount64() % 1'000'000;
    int failed = 0;
    for (size_t index = 0; index < std::size(kRuns); ++index) {
        const uint64_t seed = firstSeed + index;
        std::printf("  seed %llu, one call in %zu failing%s, for %d s\n",
                    static_cast<unsigned long long>(seed), kRuns[index].oneIn,
                    kRuns[index].waitsToo ? " with waits and handle copies" : "", kSeconds);
        const DWORD code = runSoak(seed, kRuns[index]);
        if (code != 0) {
            std::printf("  seed %llu ended with %08lx: repeat it with MORVANE_SOAK_SEED\n",
                        static_cast<unsigned long long>(seed), code);
        }
        failed += code != 0;
    }
    expectAtMost("soaks that failed", failed, 0);
}

}  // namespace bench
