#include <cstdio>
#include <filesystem>

#include "bench/Bench.h"
#include "tests/morvane/LibraryCopy.h"
#include "tests/plugins/PlugInIds.h"
#include "vnbase/api/IDShowError.h"
#include "vnbase/api/ObjectIds.h"

namespace bench {
namespace {

constexpr int kWarmUpRounds = 10;
constexpr int kRounds = 1000;

// How many TLS indices the process can still take.
double freeTlsSlots() {
    std::vector<DWORD> taken;
    for (DWORD index; (index = TlsAlloc()) != TLS_OUT_OF_INDEXES;) {
        taken.push_back(index);
    }
    for (const DWORD index : taken) {
        TlsFree(index);
    }
    return static_cast<double>(taken.size());
}

}  // namespace

// Each round loads the plug-in file anew, with a C++ runtime of its own, and has it throw.
void plugIns() {
    const auto folder = std::filesystem::temp_directory_path() / "morvane_plugin_bench";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    installPlugIn("Raises", folder / "Raises.vda");
    const sLibraryCopy library(folder);
    const auto round = [&] {
        library.init();
        try {
            library.create<IUnknown>(vnbase::CATEGORY_InProcessObject, kPlugInRaisesClass);
        } catch (const vnbase::IDShowError&) {
        }
        library.shutDown();
    };
    for (int i = 0; i < kWarmUpRounds; ++i) {
        round();
    }
    const double heap = heapBytesInUse();
    const double slots = freeTlsSlots();
    const double seconds = secondsFor([&] {
        for (int i = 0; i < kRounds; ++i) {
            round();
        }
    });
    std::printf("  %d rounds of a start, a throw in the plug-in and a shut-down in %.1f s\n", kRounds,
                seconds);
    expectAtMost("heap growth over the rounds, in KB", (heapBytesInUse() - heap) / 1024, 64);
    expectAtMost("TLS slots lost over the rounds", slots - freeTlsSlots(), 0);
}

}  // namespace bench
