#include "filters/ProfileFilter.h"

#include <array>
#include <cwchar>

#include "filters/FilterSupport.h"
#include "win32/Owned.h"

namespace {

constexpr int64_t kWindowFrames = 20;

using tReport = std::array<wchar_t, 255>;

template <class... Arguments>
tReport formatReport(const wchar_t* format, Arguments... arguments) {
    tReport text{};
    _snwprintf(text.data(), text.size() - 1, format, arguments...);
    return text;
}

int64_t readCounter() {
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return counter.QuadPart;
}

}  // namespace

uint32_t getProfilingFlags() {
    static const uint32_t flags = readFilterSetting(L"Profiling").value_or(0);
    return flags;
}

void addFrameTimeToGraphStats(IFilterGraph* graph, const wchar_t* label, double value) {
    const auto statistics = queryInterface<IAMStats>(graph);
    if (!statistics) {
        return;
    }
    const tBstr name(SysAllocString(label));
    LONG index = 0;
    if (name && SUCCEEDED(statistics->GetIndex(name.get(), TRUE, &index))) {
        statistics->AddValue(index, value);
    }
}

int64_t ticksToMicroseconds(int64_t ticks, int64_t frequency) {
    // Whole seconds apart, so that the product can't overflow.
    constexpr int64_t kPerSecond = 1'000'000;
    return ticks / frequency * kPerSecond + ticks % frequency * kPerSecond / frequency;
}

void CProfileFilter::Start() noexcept {
    if (getProfilingFlags() != 0) {
        startStamp_ = readCounter();
    }
}

void CProfileFilter::StopAndReport(IFilterGraph* graph, const wchar_t* filterName,
                                   const wchar_t* instanceName) {
    const uint32_t flags = getProfilingFlags();
    if (flags == 0) {
        return;
    }
    const int64_t ticks = readCounter() - startStamp_;
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    const int64_t elapsed = ticksToMicroseconds(ticks, frequency.QuadPart);

    if (flags & kProfileToDebugger) {
        reportToDebugger(elapsed, filterName, instanceName ? instanceName : L"");
    }
    if (graph && (flags & kProfileToGraphStats)) {
        const tReport label = formatReport(L"%s time per frame in mikroseconds.", filterName);
        addFrameTimeToGraphStats(graph, label.data(), static_cast<double>(elapsed));
    }
}

void CProfileFilter::reportToDebugger(int64_t elapsed, const wchar_t* filterName,
                                      const wchar_t* instanceName) {
    if (resetWanted_.exchange(false)) {
        total_ = 0;
        frameCount_ = 0;
    }
    const int64_t framesInWindow = frameCount_ % kWindowFrames + 1;
    windowSum_ = (framesInWindow == 1 ? 0 : windowSum_) + elapsed;
    total_ += elapsed;
    ++frameCount_;
    const tReport line =
        formatReport(L"%s : Instance=%s frame=%I64d, transT=%I64d, midT=%I64d, mid20T=%I64d\n", filterName,
                     instanceName, frameCount_, elapsed, total_ / frameCount_, windowSum_ / framesInWindow);
    OutputDebugStringW(line.data());
}
