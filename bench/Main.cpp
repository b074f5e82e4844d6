#include <cstdio>

#include "bench/Bench.h"
#include "rig/LastingClock.h"
#include "rig/Registration.h"
#include "vnbase/error/Errors.h"
#include "win32/Apartment.h"

namespace {

constexpr struct sBenchmark {
    std::string_view name;
    void (*run)();
} kBenchmarks[] = {
    {"capture", bench::capture},     {"events", bench::events}, {"recording", bench::recording},
    {"settings", bench::settings},   {"pixels", bench::pixels}, {"plugins", bench::plugIns},
    {"endurance", bench::endurance},  // these two last: they take minutes
    {"soak", bench::soak},
};

int misses = 0;

void report(std::string_view what, double measured, const char* relation, double limit, bool met) {
    std::printf("  %-62.*s %9.2f   (%s %g)%s\n", static_cast<int>(what.size()), what.data(), measured,
                relation, limit, met ? "" : "   MISSED");
    misses += met ? 0 : 1;
}

}  // namespace

void bench::expectAtMost(std::string_view what, double measured, double limit) {
    report(what, measured, "at most", limit, measured <= limit);
}

void bench::expectAtLeast(std::string_view what, double measured, double limit) {
    report(what, measured, "at least", limit, measured >= limit);
}

// Runs the benchmarks that are named, or all.
int main(int argc, char** argv) try {
    if (argc == 2 && std::string_view(argv[1]) == "--open-codecs-on-two-threads") {
        return bench::openCodecsOnTwoThreads();
    }
    if (argc == 2 && std::string_view(argv[1]) == "--unload-while-unwinding") {
        return bench::unloadWhileUnwinding();
    }
    const std::vector<std::string_view> wanted(argv + 1, argv + argc);
    for (const std::string_view name : wanted) {
        if (std::ranges::count(kBenchmarks, name, &sBenchmark::name) == 0) {
            std::fprintf(stderr, "There is no benchmark named %s.\n", name.data());
            return 2;
        }
    }
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const CApartment apartment;
    const rig::CLastingClock clock;
    rig::CListedFilter::purge();
    for (const sBenchmark& benchmark : kBenchmarks) {
        if (wanted.empty() || std::ranges::count(wanted, benchmark.name) > 0) {
            std::printf("%s\n", benchmark.name.data());
            benchmark.run();
        }
    }
    return misses == 0 ? 0 : 1;
} catch (const vnbase::IDShowError& error) {
    std::fprintf(stderr, "%ls", vnbase::formatError(&error, true, true).c_str());
    return 1;
} catch (const std::exception& exception) {
    std::fprintf(stderr, "%s\n", exception.what());
    return 1;
}
