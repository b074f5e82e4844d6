#include <windows.h>
#include <vfw.h>

#include <atomic>
#include <cstdio>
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

// Starts a program of this folder and answers its exit code.
DWORD runProgram(const std::wstring& program, const std::wstring& arguments) {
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
    WaitForSingleObject(process.get(), INFINITE);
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

constexpr DWORD kHeapDamaged = 3;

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

namespace {

void showThePlatformsCodecRace() {
    int lasted = 0;
    constexpr int kTries = 3;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        const DWORD code = runProgram(L"morvane_bench.exe", L"--open-codecs-on-two-threads");
        lasted += code == 0;
        std::printf("  without the library, two threads opening and closing a codec for 20 s: %s\n",
                    code == 0              ? "no harm"
                    : code == kHeapDamaged ? "a heap was damaged"
                                           : "the process died");
    }
    std::printf("  (%d of %d lasted; the soak makes those calls of the platform take turns)\n", lasted,
                kTries);
}

}  // namespace

void soak() {
    showThePlatformsCodecRace();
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
