#pragma once

#include <windows.h>
#include <dshow.h>

#include <atomic>
#include <cstdint>

// The "Profiling" setting, read once in a process. Any value but 0 has frames timed.
uint32_t getProfilingFlags();
inline constexpr uint32_t kProfileToGraphStats = 1;
inline constexpr uint32_t kProfileToDebugger = 2;

// Does nothing when the graph keeps no statistics.
void addFrameTimeToGraphStats(IFilterGraph* graph, const wchar_t* label, double value);

// Cut toward zero. `frequency` is in ticks per second.
int64_t ticksToMicroseconds(int64_t ticks, int64_t frequency);

// Times a filter's work on each frame, on its streaming thread.
class CProfileFilter {
public:
    virtual ~CProfileFilter() = default;

    // The next frame counts as the first. Any thread may call: a paused graph is streaming already when it is
    // told to run.
    void Reset() noexcept { resetWanted_ = true; }

    void Start() noexcept;
    // `graph` and `instanceName` may be null. A report is cut off after 254 characters.
    void StopAndReport(IFilterGraph* graph, const wchar_t* filterName, const wchar_t* instanceName);

private:
    void reportToDebugger(int64_t elapsed, const wchar_t* filterName, const wchar_t* instanceName);

    int64_t total_ = 0;
    int64_t frameCount_ = 0;
    int64_t windowSum_ = 0;
    int64_t startStamp_ = 0;
    std::atomic<bool> resetWanted_ = false;
};
