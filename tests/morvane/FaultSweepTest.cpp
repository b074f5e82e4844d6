#include "rig/Road.h"
#include "tests/support/LibraryTest.h"

using namespace rig;
using namespace std::chrono_literals;

namespace rig {

void PrintTo(eSink sink, std::ostream* stream) {
    *stream << (sink == eSink::Grabber ? "Grabber" : sink == eSink::Renderer ? "Renderer" : "Recorder");
}

}  // namespace rig

namespace {

class FaultSweep : public CIsolatedTest, public testing::WithParamInterface<eSink> {};

// A crash or a hang ends the test, and so does any exception that is no IDShowError.
TEST_P(FaultSweep, WhicheverCallToTheDeviceFailsTheRoadEndsCleanly) {
    setRegistryValue(kLogKey, L"LibraryLogFile", 0);
    sFullRig rig;
    const std::wstring file = scratch / "sweep.avi";
    size_t raised = 0;
    for (size_t call = 0;; ++call) {
        hvn_morvane::InitMorvane();
        rig.camera.faults.failNth(call);
        bool arrived = false;
        // A camera that failed to start sends nothing, and there is no event for that.
        raised += !raisedBy([&] { arrived = rig.travel(GetParam(), file, 500ms); }).empty();
        hvn_morvane::ShutDownMorvane();

        const std::string struck = rig.camera.faults.struck();
        ASSERT_EQ(hvn_morvane::getMorvaneDLLRep_(), nullptr) << "call " << call << ", " << struck;
        ASSERT_EQ(CBaseObject::ObjectsActive(), 0) << "call " << call << ", " << struck;
        if (struck.empty()) {
            break;
        }
    }
    EXPECT_GT(raised, 0U);

    rig.camera.faults.failNth(SIZE_MAX - 1);
    hvn_morvane::InitMorvane();
    EXPECT_TRUE(rig.travel(GetParam(), file, 10s));
    hvn_morvane::ShutDownMorvane();
}

INSTANTIATE_TEST_SUITE_P(, FaultSweep, testing::Values(eSink::Grabber, eSink::Renderer, eSink::Recorder));

}  // namespace
