#include <algorithm>
#include <numeric>

#include "filters/ProfileFilter.h"
#include "rig/GraphManager.h"
#include "tests/filters/FilterLine.h"

using namespace vnbase;
using namespace rig;

namespace {

CInbox<std::string> timingLines;

// Without a debugger, debugger output is raised as an exception in the process itself.
LONG WINAPI catchDebuggerOutput(EXCEPTION_POINTERS* exception) {
    const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
    if (record.ExceptionCode != static_cast<DWORD>(DBG_PRINTEXCEPTION_C)) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    timingLines.push(reinterpret_cast<const char*>(record.ExceptionInformation[1]));
    return EXCEPTION_CONTINUE_EXECUTION;
}

// The library reads the setting once, so each test needs the process of its own that CTest gives it.
class Profiling : public CLibraryTest {
protected:
    static constexpr size_t kFrames = 23;

    // Streams twice through the converter, then twice through the overlay.
    void stream() {
        const tOwned<void*, RemoveVectoredExceptionHandler> handler(
            AddVectoredExceptionHandler(TRUE, catchDebuggerOutput));
        const CMediaType type = videoType(MEDIASUBTYPE_RGB24, 320, 240);
        std::vector<BYTE> picture(type.lSampleSize);
        for (const GUID& clsid : {CLSID_DShowCSCFilter, CLSID_OverlayBitmap}) {
            CFilterLine line(clsid);
            if (const auto overlay = innerInterface<IOverlayBitmap>(line.filter)) {
                overlay->SetOverlayBuffer(picture.data());
                overlay->SetEnable(1);
            }
            line.connectInput({type});
            line.connectOutput();
            for (int run = 0; run < 2; ++run) {
                line.graph->start();
                EXPECT_TRUE(line.camera.capture(kFrames));
                line.graph->stop();
            }
        }
    }

    CGraphManager manager;
};

TEST_F(Profiling, BothReportsGiveTheSameTimesAndTheAveragesRestartWithEachRun) {
    setRegistryValue(kVendorKey, L"Profiling", 3);
    stream();
    ASSERT_EQ(manager.statistics.size(), 2U);

    std::vector<std::string> expected;
    auto statistic = manager.statistics.begin();
    for (const std::string filter : {"DShowCSCFilter", "OverlayBitmap"}) {
        const auto& [label, times] = *statistic++;
        EXPECT_EQ(win32_utils::wstringToUtf8(label), filter + " time per frame in mikroseconds.");
        ASSERT_EQ(times.size(), 2 * kFrames);
        EXPECT_GT(std::ranges::max(times), 0);
        for (size_t i = 0; i < times.size(); ++i) {
            const auto meanOfLast = [&](size_t count) {
                const auto end = times.begin() + i + 1;
                return std::to_string(static_cast<size_t>(std::accumulate(end - count, end, 0.0)) / count);
            };
            const size_t frame = i % kFrames + 1;
            expected.push_back(filter + " : Instance= frame=" + std::to_string(frame) +
                               ", transT=" + meanOfLast(1) + ", midT=" + meanOfLast(frame) +
                               ", mid20T=" + meanOfLast(frame > 20 ? frame - 20 : frame) + "\n");
        }
    }
    EXPECT_EQ(timingLines.take(), expected);
}

TEST_F(Profiling, WithoutTheSettingNothingIsReportedEvenIfItIsMadeLater) {
    stream();
    setRegistryValue(kVendorKey, L"Profiling", 3);
    stream();
    EXPECT_TRUE(manager.statistics.empty());
    EXPECT_TRUE(timingLines.take().empty());
}

TEST_F(Profiling, TheDebuggerReportAloneKeepsNoStatistics) {
    setRegistryValue(kVendorKey, L"Profiling", 2);
    stream();
    EXPECT_TRUE(manager.statistics.empty());
    EXPECT_EQ(timingLines.take().size(), 4 * kFrames);
}

TEST_F(Profiling, TimesThatTheGraphHasNoEntryForAreDropped) {
    setRegistryValue(kVendorKey, L"Profiling", 1);
    manager.statistics.push_back({L"another filter's", {}});
    manager.faults.fail("IAMStats::GetIndex");
    stream();
    manager.withheld = {IID_IAMStats};
    stream();
    EXPECT_EQ(manager.faults.count("IAMStats::GetIndex"), 4 * kFrames);
    EXPECT_TRUE(manager.statistics.front().values.empty());
    EXPECT_TRUE(timingLines.take().empty());
}

TEST(ProfilingClock, TicksBecomeMicrosecondsAtAnyFrequency) {
    EXPECT_EQ(ticksToMicroseconds(3'579'545 / 5, 3'579'545), 200'000);
    EXPECT_EQ(ticksToMicroseconds(3, 1'000), 3'000);
    EXPECT_EQ(ticksToMicroseconds(86'400 * 3'000'000'000 + 5'999, 3'000'000'000), 86'400'000'001);
}

}  // namespace
