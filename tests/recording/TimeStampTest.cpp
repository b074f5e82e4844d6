#include <gtest/gtest.h>

#include "dsbase/MediaType.h"
#include "vnbase/media/VideoMediaTypes.h"
#include "vnbase/sink/TimeStampCB.h"

using namespace vnbase;

namespace {

constexpr LONGLONG kNone = -1;
using tTimes = std::pair<LONGLONG, LONGLONG>;

LONGLONG* unlessNone(LONGLONG& time) {
    return time == kNone ? nullptr : &time;
}

class TimeStamps : public testing::Test {
protected:
    void SetUp() override {
        ALLOCATOR_PROPERTIES properties{1, 1, 1, 0};
        ASSERT_EQ(createInstance(CLSID_MemoryAllocator, allocator), S_OK);
        allocator->SetProperties(&properties, &properties);
        allocator->Commit();
        ASSERT_EQ(allocator->GetBuffer(sample.put(), nullptr, nullptr, 0), S_OK);
    }

    // Both kinds of time as the callback leaves them.
    std::pair<tTimes, tTimes> pass(tTimes times, tTimes mediaTimes) {
        sample->SetTime(unlessNone(times.first), unlessNone(times.second));
        sample->SetMediaTime(unlessNone(mediaTimes.first), unlessNone(mediaTimes.second));
        EXPECT_EQ(stamps->SampleCB(nullptr, sample.get()), S_OK);
        if (const HRESULT hr = sample->GetTime(&times.first, &times.second); hr != S_OK) {
            times = {FAILED(hr) ? kNone : times.first, kNone};
        }
        if (sample->GetMediaTime(&mediaTimes.first, &mediaTimes.second) != S_OK) {
            mediaTimes = {kNone, kNone};
        }
        return {times, mediaTimes};
    }

    const tComPtr<CTimeStampCB> stamps = makeObject<CTimeStampCB>();
    tComPtr<IMemAllocator> allocator;
    tComPtr<IMediaSample> sample;
};

TEST_F(TimeStamps, EachModeRewritesBothKindsOfTime) {
    enum eBefore { Nothing, Resync, Shift, Gapless, Restart };
    const struct {
        eBefore before;
        tTimes received;
        tTimes written;
    } steps[] = {
        {Nothing, {0, 10}, {0, 10}},
        {Nothing, {12, 22}, {12, 22}},
        {Resync, {100, 105}, {17, 22}},
        {Nothing, {110, 120}, {27, 37}},
        // The resynchronisation waits for a sample that has times, and adds to the offset.
        {Resync, {kNone, kNone}, {kNone, kNone}},
        {Nothing, {200, 210}, {37, 47}},
        {Resync, {kNone, kNone}, {kNone, kNone}},
        {Restart, {50, 60}, {50, 60}},
        {Gapless, {kNone, kNone}, {kNone, kNone}},
        {Restart, {5, 15}, {5, 15}},
        {Nothing, {18, 30}, {15, 27}},
        {Resync, {90, 100}, {27, 37}},
        // The gapless mode has left that request pending.
        {Shift, {300, 310}, {47, 57}},
    };
    for (const auto& step : steps) {
        if (step.before == Resync) {
            stamps->resync();
        } else if (step.before == Restart) {
            stamps->StartStreaming(nullptr);
        } else if (step.before != Nothing) {
            stamps->setMode(step.before == Gapless);
        }
        EXPECT_EQ(pass(step.received, step.received), std::pair(step.written, step.written)) << &step - steps;
    }
}

TEST_F(TimeStamps, ATimeThatIsMissingStaysMissing) {
    constexpr tTimes kUnset{kNone, kNone};
    pass({0, 10}, {0, 1});
    stamps->resync();
    EXPECT_EQ(pass({100, 110}, kUnset), std::pair(tTimes(10, 20), kUnset));
    EXPECT_EQ(pass(kUnset, {11, 12}), std::pair(kUnset, tTimes(1, 2)));
    EXPECT_EQ(pass({120, kNone}, kUnset), std::pair(tTimes(30, kNone), kUnset));
}

// In the gapless mode a sample with a start only lasts a frame of the stream's format or, where the format
// has no frame time, from the previous start to its own.
TEST_F(TimeStamps, TheGaplessModeGivesASampleWithoutStopItsFrameTime) {
    const struct {
        REFERENCE_TIME frameTime;
        std::vector<LONGLONG> received;
        std::vector<LONGLONG> written;
    } cases[] = {
        {10, {0, 10, 50, 60}, {0, 10, 20, 30}},
        {0, {0, 10, 20, 100, 110}, {0, 10, 20, 30, 110}},
    };
    stamps->setMode(true);
    for (const auto& row : cases) {
        CMediaType format;
        ASSERT_EQ(makeVideoMediaType(format, MEDIASUBTYPE_RGB24, 4, 4, row.frameTime, false), S_OK);
        stamps->StartStreaming(&format);
        std::vector<LONGLONG> written;
        for (const LONGLONG start : row.received) {
            const auto [times, mediaTimes] = pass({start, kNone}, {kNone, kNone});
            EXPECT_EQ(times.second, kNone);
            written.push_back(times.first);
        }
        EXPECT_EQ(written, row.written) << row.frameTime;
    }
}

TEST_F(TimeStamps, AGateIsToldThatAnyVideoAndNothingElseSuits) {
    const auto client = queryInterface<IMediaSampleGrabberCB>(stamps);
    CMediaType type;
    EXPECT_EQ(client->GetMediaType(1, &type), VFW_S_NO_MORE_ITEMS);
    EXPECT_EQ(client->GetMediaType(0, &type), S_OK);
    EXPECT_EQ(client->CheckMediaType(&type), S_OK);
    type.majortype = MEDIATYPE_Audio;
    EXPECT_EQ(client->CheckMediaType(&type), VFW_E_TYPE_NOT_ACCEPTED);
}

}  // namespace
