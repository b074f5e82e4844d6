#pragma once

#include <algorithm>
#include <chrono>
#include <string_view>
#include <vector>

namespace bench {

// Print one figure beside its target. A miss makes the program fail at its end.
void expectAtMost(std::string_view what, double measured, double limit);
void expectAtLeast(std::string_view what, double measured, double limit);

template <class Work>
double secondsFor(Work&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double median(std::vector<double> values) {
    std::ranges::sort(values);
    return values[values.size() / 2];
}

// The benchmarks. Each starts and shuts down the library itself.
void capture();
void events();
void endurance();
void recording();
void settings();
void pixels();
void plugIns();
void soak();

// In a program of its own; see SoakBench.cpp.
int openCodecsOnTwoThreads();
int unloadWhileUnwinding();

}  // namespace bench
