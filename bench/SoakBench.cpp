#include <windows.h>

#include <cstdio>
#include <string>

#include "bench/Bench.h"
#include "win32/Owned.h"

namespace bench {
namespace {

struct sSoakRun {
    size_t oneIn;
    bool waitsToo;
};

// Longer than the suite's: the same six threads, for minutes, with seeds that differ from run to run.
constexpr int kSeconds = 150;
constexpr sSoakRun kRuns[] = {{200, false}, {1'000, true}};

// Runs the soak test in a program of its own, as the suite does, and answers its exit code.
DWORD runSoak(uint64_t seed, const sSoakRun& run) {
    std::wstring folder(32'768, L'\0');
    folder.resize(GetModuleFileNameW(nullptr, folder.data(), folder.size()));
    folder.resize(folder.rfind(L'\\') + 1);
    std::wstring command = L"\"" + folder + L"soak_tests.exe\" --gtest_filter=*Seed1";
    SetEnvironmentVariableW(L"MORVANE_SOAK_SEED", std::to_wstring(seed).c_str());
    SetEnvironmentVariableW(L"MORVANE_SOAK_ONE_IN", std::to_wstring(run.oneIn).c_str());
    SetEnvironmentVariableW(L"MORVANE_SOAK_SECONDS", std::to_wstring(kSeconds).c_str());
    SetEnvironmentVariableW(L"MORVANE_SOAK_WAITS", run.waitsToo ? L"1" : L"0");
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

}  // namespace

void soak() {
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
