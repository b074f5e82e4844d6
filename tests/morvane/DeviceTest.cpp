#include <algorithm>

#include "rig/Crossbar.h"
#include "rig/VendorProperties.h"
#include "rig/VideoControl.h"
#include "tests/support/ImportFaults.h"
#include "tests/support/LibraryTest.h"

using namespace vnbase;
using namespace rig;
using namespace morvane_dll;
using win32_utils::adoptString;

namespace {

constexpr GUID kWire = guid("{11111111-2222-3333-4444-555555555555}");

class Device : public CLibraryTest {
protected:
    static tComPtr<IVideoControl> openControl() {
        return adopt(
            queryInterface<IVideoCaptureDevice>(openCamera())->getVideoControl(PIN_CATEGORY_CAPTURE));
    }

    CCamera camera;
};

// The mapper lists the crossbars in an order of its own, so only a search that matches none of them is sure
// to meet the one that cannot be bound.
TEST_F(Device, TheCrossbarIsTheOneWhoseWholeMediumMatches) {
    CCrossbar broken({kWire, 1, 2});
    const CCrossbar nearly({kWire, 1, 3});
    CCrossbar right({kWire, 1, 2});
    broken.faults.fail("IClassFactory::CreateInstance");
    right.inputTypes.resize(7);
    camera.inputMedium = right.medium;

    const auto device = openCamera();
    ASSERT_TRUE(innerInterface<IDShowCrossbar>(device));
    EXPECT_EQ(innerInterface<IDShowCrossbar>(device)->getInputPinCount(), 7);
    EXPECT_EQ(adoptString(inputOf(device)->getId()), L"Composite In");

    takeLog();
    camera.inputMedium = REGPINMEDIUM{kWire, 9, 2};
    EXPECT_FALSE(innerInterface<IDShowCrossbar>(openCamera()));
    EXPECT_TRUE(contains(
        takeLog(),
        framedEntry("CrossBar", 80, "CVideoCaptureDevice::getCrossbar() : bind to object failed.\n")));
    camera.inputMedium = REGPINMEDIUM{};
    EXPECT_EQ(adoptString(inputOf(openCamera())->getId()), L"Analog Video In");
    EXPECT_EQ(
        takeLog(),
        framedEntry(
            "CrossBar", 27,
            "CVideoCaptureDevice::getCrossbar() : pin medium could not be retrieved. hr = -2147467259\n"));
}

using DeviceFaults = CIsolatedTest;

// Lack of memory is no sign of a device without a crossbar.
TEST_F(DeviceFaults, ADeviceIsOpenedWithItsCrossbarOrNotAtAll) {
    child_tries::sweep([&](size_t number) {
        CCamera camera;
        const CCrossbar hardware({kWire, 0, 0});
        camera.inputMedium = hardware.medium;
        hvn_morvane::InitMorvane();
        size_t struck = 0;
        {
            CImportFaults faults(CImportFaults::kAllocations);
            faults.fail(number);
            try {
                const auto device = openCamera();
                faults.fail(CImportFaults::kNever);
                EXPECT_TRUE(innerInterface<IDShowCrossbar>(device)) << faults.firstStruck();
            } catch (const std::bad_alloc&) {
            } catch (const IDShowError&) {
            }
            faults.fail(CImportFaults::kNever);
            struck = faults.struck();
        }
        hvn_morvane::ShutDownMorvane();
        EXPECT_EQ(hvn_morvane::getMorvaneDLLRep_(), nullptr);
        return struck;
    });
}

TEST_F(Device, ADeviceThatIsRefusedTakesItsCrossbarOutOfTheGraph) {
    const CCrossbar hardware({kWire, 0, 0});
    camera.inputMedium = hardware.medium;
    const auto graph = createGraph();
    const auto device = openCamera();
    ASSERT_TRUE(innerInterface<IDShowCrossbar>(device));

    camera.faults.fail("IBaseFilter::JoinFilterGraph");
    EXPECT_TRUE(contains(raisedBy([&] { graph->attachFilter(device.get()); }), "70005 FilterGraph:440 "));
    EXPECT_FALSE(device->isInGraph());
    EXPECT_FALSE(adopt(device->getFilterGraph()));
    tComPtr<IBaseFilter> left;
    EXPECT_EQ(graph->getGraphFilter(0, left.put()), S_FALSE);

    camera.faults.fail("IBaseFilter::JoinFilterGraph", S_OK);
    graph->attachFilter(device.get());
    EXPECT_EQ(graph->getGraphFilter(1, left.put()), S_OK);
    EXPECT_TRUE(device->isInGraph());
}

TEST_F(Device, RoutingKeepsVideoAndAudioApartAndReportsEachFailure) {
    CCrossbar hardware({kWire, 0, 0});
    hardware.outputTypes.push_back(PhysConn_Video_VideoEncoder);
    camera.inputMedium = hardware.medium;
    const auto crossbar = innerInterface<IDShowCrossbar>(openCamera());
    using tRoutes = std::map<LONG, LONG>;

    crossbar->autoRoute(0);
    crossbar->autoRoute(2);
    EXPECT_EQ(hardware.routes, (tRoutes{{0, 2}, {1, 0}}));
    hardware.refusingOutputs = {0, 1};
    crossbar->autoRoute(1);
    crossbar->autoRoute(2);
    EXPECT_EQ(hardware.routes, (tRoutes{{0, 2}, {1, 0}, {2, 1}}));
    EXPECT_EQ(crossbar->getRoutedInputByType(PhysConn_Video_VideoEncoder), 1);

    hardware.faults.fail("IAMCrossbar::get_IsRoutedTo", E_INVALIDARG);
    const std::string reason = "\", due to : Error: 0x80070057";
    const std::string noType =
        " Could not get type of pin on crossbar.Could not get PhysicalConnectorType of pin \"-4" + reason;
    const std::pair<std::function<void()>, std::string> cases[] = {
        {[&] { crossbar->route(2, 0); },
         "60001 CrossBar:138 Could not set route on crossbar.Could not connect in \"2\" with out \"0\", due "
         "to : Error: 0x1"},
        {[&] { crossbar->getRoutedInput(1); },
         "60002 CrossBar:183 Could not get route of pin on crossbar.Could not find route of pin \"1" +
             reason},
        {[&] { crossbar->getRoutedInputByType(77); },
         "60002 CrossBar:201 Could not get route of pin on crossbar.Could not find route of "
         "PhysicalConnectorType \"77\""},
        {[&] { crossbar->autoRoute(-4); }, "60002 CrossBar:246" + noType},
        {[&] { crossbar->getOutputPinType(-4); }, "60002 CrossBar:265" + noType},
    };
    for (const auto& [call, error] : cases) {
        EXPECT_EQ(raisedBy(call), error);
    }
    hardware.faults.fail("IAMCrossbar::get_PinCounts");
    EXPECT_EQ(std::pair(crossbar->getInputPinCount(), crossbar->getOutputPinCount()), std::pair(-1, -1));
}

TEST_F(Device, TheVideoControlIsChosenByCategoryAndKept) {
    EXPECT_FALSE(openControl());

    const CVideoControl hardware(camera);
    camera.pinCategory = PIN_CATEGORY_PREVIEW;
    const auto device = queryInterface<IVideoCaptureDevice>(openCamera());
    const auto control = adopt(device->getVideoControl(PIN_CATEGORY_PREVIEW));
    ASSERT_TRUE(control);
    EXPECT_EQ(device->getVideoControl(PIN_CATEGORY_STILL), nullptr);
    EXPECT_EQ(adopt(device->getVideoControl(PIN_CATEGORY_CAPTURE)), control);
    device->releaseVideoControl();
    EXPECT_NE(adopt(device->getVideoControl(PIN_CATEGORY_CAPTURE)), control);

    camera.faults.fail("IKsPropertySet::Get");
    EXPECT_TRUE(contains(raisedBy(openControl), "20002 "));
    camera.pinCategory.reset();
    EXPECT_TRUE(openControl());
}

TEST_F(Device, EachSwitchTouchesOnlyItsOwnBit) {
    CVideoControl hardware(camera);
    const auto control = openControl();
    const struct {
        LONG bit;
        bool (IVideoControl::*can)();
        bool (IVideoControl::*get)();
        void (IVideoControl::*set)(bool);
        int getLine, setReadLine, setWriteLine;
    } switches[] = {
        {1, &IVideoControl::canFlipHorizontal, &IVideoControl::getFlipHorizontal,
         &IVideoControl::setFlipHorizontal, 128, 142, 161},
        {2, &IVideoControl::canFlipVertical, &IVideoControl::getFlipVertical, &IVideoControl::setFlipVertical,
         174, 188, 207},
        {4, &IVideoControl::hasExternalTrigger, &IVideoControl::getExternalTrigger,
         &IVideoControl::setExternalTrigger, 220, 234, 253},
    };
    const auto error = [](int code, int line, const std::string& method) {
        return std::to_string(code) + " VideoControl:" + std::to_string(line) +
               " IAMVideoControl::" + method + " failed.Due to : Error: 0x80004005";
    };
    IVideoControl& c = *control;
    for (const auto& s : switches) {
        hardware.caps = s.bit;
        EXPECT_TRUE((c.*s.can)());
        hardware.caps = ~s.bit;
        EXPECT_FALSE((c.*s.can)());
        hardware.mode = 0x17;
        (c.*s.set)(false);
        EXPECT_EQ(hardware.mode, 0x17 & ~s.bit);
        EXPECT_FALSE((c.*s.get)());

        camera.faults.fail("IAMVideoControl::SetMode");
        EXPECT_EQ(raisedBy([&] { (c.*s.set)(false); }), "");
        EXPECT_EQ(raisedBy([&] { (c.*s.set)(true); }), error(4, s.setWriteLine, "SetMode"));
        camera.faults.fail("IAMVideoControl::SetMode", S_OK);
        camera.faults.fail("IAMVideoControl::GetMode");
        EXPECT_EQ(raisedBy([&] { (c.*s.get)(); }), error(3, s.getLine, "GetMode"));
        EXPECT_EQ(raisedBy([&] { (c.*s.set)(true); }), error(3, s.setReadLine, "GetMode"));
        camera.faults.fail("IAMVideoControl::GetMode", S_OK);
    }
    hardware.mode = 4;
    c.softwareTrigger();
    EXPECT_EQ(hardware.mode, 0xC);
}

TEST_F(Device, FailedRateAndCapabilityQueriesAreOnlyLogged) {
    CVideoControl hardware(camera);
    const auto control = openControl();
    tTaskMem<int64_t> list;
    int32_t length = 0;
    ASSERT_TRUE(control->getFrameRateList(0, {64, 48}, list.put(), &length));
    EXPECT_EQ(std::vector(list.get(), list.get() + length), hardware.frameDurations);
    EXPECT_EQ(control->getCurrentActualFrameRate(), kFrameDuration);
    EXPECT_EQ(control->getMaxAvailableFrameRate(0, {64, 48}), kFrameDuration / 2);

    hardware.frameDurations.clear();
    for (const char* call : {"GetCaps", "GetCurrentActualFrameRate", "GetMaxAvailableFrameRate"}) {
        camera.faults.fail(std::string("IAMVideoControl::") + call);
    }
    EXPECT_FALSE(control->getFrameRateList(0, {64, 48}, list.put(), &length));
    EXPECT_FALSE(control->canFlipVertical());
    EXPECT_EQ(control->getCurrentActualFrameRate(), -1);
    EXPECT_EQ(control->getMaxAvailableFrameRate(0, {64, 48}), -1);
    EXPECT_EQ(takeLog(), "IAMVideoControl::GetFrameRateList failed. Due to : Error: 0x80004003\n"
                         "IAMVideoControl::GetCaps failed. Due to : Error: 0x80004005\n"
                         "IAMVideoControl::GetCurrentActualFrameRate failed. Due to : Error: 0x80004005\n"
                         "IAMVideoControl::GetMaxAvailableFrameRate failed. Due to : Error: 0x80004005\n");
}

TEST_F(Device, TheIdentityComesFromWholeBlocksOfTheNewerSetOrElseFromTheOlder) {
    const auto read = [] {
        sHVNVidCapDevInfo info{9, nullptr, 9, nullptr, 9, 9, 9};
        const bool answer = getHVNDeviceInfo(*openCamera(), info);
        return std::tuple(answer, info.prop100Value, adoptString(info.prop100Text), info.prop101Value,
                          adoptString(info.prop101Text), info.prop103Value, info.prop102ValueA,
                          info.prop102ValueB);
    };
    const auto block = [](size_t size, const std::string& from24) {
        std::vector<BYTE> bytes(size);
        std::ranges::copy(from24, bytes.begin() + 24);
        return bytes;
    };
    using namespace std::string_literals;
    EXPECT_EQ(read(), std::tuple(false, 0U, L""s, 0U, L""s, 0U, 9U, 9U));

    CVendorProperties vendor(camera);
    vendor.published = {{PROPSETID_VidCapDevInfoLegacy, 1000, block(32, "\xFF\xFF\xFF\xFF\1")},
                        {PROPSETID_VidCapDevInfo, 100, block(287, "\1\0\0\0short"s)}};
    EXPECT_EQ(read(), std::tuple(false, 0U, L""s, 0xFFFFFFFFU, L""s, 0U, 9U, 9U));

    // The second text fills its block to the end.
    vendor.published.back().block = block(288, "\1\0\0\0Gr\xC3\xBCn"s);
    vendor.published.push_back(
        {PROPSETID_VidCapDevInfo, 101, block(288, "\2\0\0\0\1\0\0\0"s + std::string(256, 'x'))});
    vendor.published.push_back({PROPSETID_VidCapDevInfo, 102, block(296, "\7\0\0\0\4\0\0\0\5"s)});
    vendor.published.push_back({PROPSETID_VidCapDevInfo, 103, block(288, "\3")});
    EXPECT_EQ(read(), std::tuple(true, 1U, L"Gr\u00FCn"s, 0x100000002U, std::wstring(256, L'x'), 3U, 4U, 5U));
}

}  // namespace
