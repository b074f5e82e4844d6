#include <algorithm>

#include "rig/Crossbar.h"
#include "tests/support/LibraryTest.h"
#include "tests/support/Observers.h"
#include "vnbase/media/ColourFormats.h"

using namespace vnbase;
using namespace rig;

namespace {

void invert(IMediaSample& in, IMediaSample& out) {
    BYTE* from = nullptr;
    BYTE* to = nullptr;
    in.GetPointer(&from);
    out.GetPointer(&to);
    std::transform(from, from + in.GetActualDataLength(), to, std::bit_not<BYTE>());
}

class CInvertingGrabberClient : public CIdleGrabberClient {
public:
    HRESULT SampleCB(IBaseFilter*, IMediaSample* sample) override {
        invert(*sample, *sample);
        return S_OK;
    }
};

// It is a grabber's client as well, which the gate must pass over.
class CInvertingTransformClient final : public CImplements<CIdleGrabberClient, IMediaTransformCB> {
public:
    HRESULT Transform(IBaseFilter*, IMediaSample* in, IMediaSample* out) override {
        invert(*in, *out);
        return result;
    }
    HRESULT reserved() override { return E_NOTIMPL; }
    HRESULT CheckInputType(const CMediaType*) override { return S_OK; }
    HRESULT GetMediaType(int position, const CMediaType* in, CMediaType* out) override {
        *out = *in;
        return position == 0 ? S_OK : VFW_S_NO_MORE_ITEMS;
    }
    HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) override {
        return *in == *out ? S_OK : E_FAIL;
    }
    HRESULT StartStreaming(const CMediaType*, const CMediaType*) override { return S_OK; }
    HRESULT StopStreaming() override { return S_OK; }

    std::atomic<HRESULT> result = S_OK;
};

// Notes what the sink tells it.
class CLifeHandler final : public CImplements<CFrameCollector, ICBHandler> {
public:
    bool reserved(void* first, void*, void*) override { return first == nullptr; }
    void onBuild(IDShowFilter*) override { story += "build "; }
    void onConnecting(IDShowFilter*) override { story += "connecting "; }
    void onConnected(IDShowFilter* sink, AM_MEDIA_TYPE* type) override {
        story += "connected:" + std::to_string(type->lSampleSize) + " ";
        if (whenConnected) {
            whenConnected(sink);
        }
    }
    void onDisconnecting(IDShowFilter*) override { story += "disconnecting "; }
    void onDisconnected(IDShowFilter*) override { story += "disconnected "; }
    HRESULT StartStreaming(const AM_MEDIA_TYPE*) override {
        story += "start ";
        return S_OK;
    }
    HRESULT StopStreaming() override {
        story += "stop ";
        return S_OK;
    }

    std::string story;
    std::function<void(IDShowFilter* sink)> whenConnected;
};

uint32_t countFilters(IDShowFilterGraph& graph) {
    uint32_t count = 0;
    for (tComPtr<IBaseFilter> filter; graph.getGraphFilter(count, filter.put()) == S_OK;) {
        ++count;
    }
    return count;
}

class Capture : public CLibraryTest {
protected:
    void expectFrames(IDShowFilterGraph& graph, CFrameCollector& collector, BYTE mask = 0) {
        graph.start();
        EXPECT_TRUE(camera.capture(4));
        graph.stop();
        EXPECT_TRUE(areCameraFrames(collector.frames.take(), {0, 1, 2, 3}, mask));
    }

    CCamera camera;
};

constexpr REGPINMEDIUM kMedium{guid("{11111111-2222-3333-4444-555555555555}"), 1, 2};

TEST_F(Capture, FramesReachTheCallbackAgainAfterReconnectingAndReattaching) {
    const CCrossbar crossbar(kMedium);
    for (const bool withCrossbar : {false, true}) {
        SCOPED_TRACE(withCrossbar);
        camera.inputMedium = withCrossbar ? std::optional(kMedium) : std::nullopt;
        const auto collector = makeObject<CFrameCollector>();
        const auto device = openCamera();
        const auto sink = createGrabberSink(collector.get());
        const auto graph = createGraph();
        const auto crossbarIsConnected = [&] {
            tComPtr<IPin> input;
            innerInterface<IBaseFilter>(device)->FindPin(L"Analog Video In", input.put());
            tComPtr<IPin> peer;
            return input && input->ConnectedTo(peer.put()) == S_OK;
        };

        ASSERT_TRUE(buildLine(*graph, {device, sink}));
        EXPECT_EQ(crossbarIsConnected(), withCrossbar);
        expectFrames(*graph, *collector);

        for (const auto& side : {inputOf(sink), outputOf(device)}) {
            side->disconnect();
            EXPECT_FALSE(inputOf(sink)->isConnected());
            ASSERT_TRUE(connect(device, sink));
            EXPECT_EQ(countFilters(*graph), withCrossbar ? 4U : 3U);
            EXPECT_EQ(crossbarIsConnected(), withCrossbar);
            expectFrames(*graph, *collector);
        }

        graph->detachFilter(sink.get());
        graph->detachFilter(device.get());
        EXPECT_EQ(countFilters(*graph), 0U);
        ASSERT_TRUE(buildLine(*graph, {device, sink}));
        EXPECT_EQ(crossbarIsConnected(), withCrossbar);
        expectFrames(*graph, *collector);
    }
}

TEST_F(Capture, EachKindOfGateWorksOnTheFramesInBetween) {
    const std::pair<tComPtr<IMediaSampleGrabberCB>, std::wstring> gates[] = {
        {makeObject<CInvertingGrabberClient>(), L"Update Gate"},
        {makeObject<CInvertingTransformClient>(), L"Transform Gate"},
    };
    for (const auto& [client, name] : gates) {
        const auto collector = makeObject<CFrameCollector>();
        const auto gate = createGate(client.get());
        const auto sink = createGrabberSink(collector.get());
        const auto graph = createGraph();
        ASSERT_TRUE(buildLine(*graph, {openCamera(), gate, sink}));
        EXPECT_EQ(win32_utils::adoptString(gate->getGraphName()), name);
        expectFrames(*graph, *collector, 0xFF);

        inputOf(sink)->disconnect();
        ASSERT_TRUE(connect(gate, sink));
        expectFrames(*graph, *collector, 0xFF);
    }
    EXPECT_FALSE(createGate(makeObject<CEventCollector>().get()));
}

TEST_F(Capture, ATransformClientThatFailsEndsTheStreamAndCannotBeSwappedWhileConnected) {
    const auto client = makeObject<CInvertingTransformClient>();
    const auto collector = makeObject<CFrameCollector>();
    const auto events = makeObject<CEventCollector>();
    const auto gate = createGate(static_cast<IMediaTransformCB*>(client.get()));
    const auto graph = createGraph();
    graph->addEventSink(events.get());
    ASSERT_TRUE(buildLine(*graph, {openCamera(), gate, createGrabberSink(collector.get())}));
    EXPECT_EQ(innerInterface<IMediaSampleTransform>(gate)->SetCallback(nullptr), VFW_E_ALREADY_CONNECTED);

    graph->start();
    client->result = S_FALSE;
    EXPECT_TRUE(camera.capture(1));
    client->result = E_ACCESSDENIED;
    EXPECT_FALSE(camera.capture(1));
    EXPECT_EQ(events->codes.take(1).at(0), EC_ERRORABORT);
    graph->stop();
    EXPECT_TRUE(collector->frames.take().empty());
}

TEST_F(Capture, TheHandlerFollowsTheLifeOfItsSinkAndChoosesTheFormat) {
    const auto handler = makeObject<CLifeHandler>();
    handler->accepts = [](const CMediaType& type) { return type.subtype == kSubtypeY800; };
    const auto sink = createGrabberSink(handler.get());
    const auto registration = queryInterface<IRegisterCBHandler>(sink);
    EXPECT_EQ(registration->registerCBHandler(sink.get()), E_NOINTERFACE);
    EXPECT_EQ(adopt(registration->getCBHandler()).get(), handler.get());
    EXPECT_FALSE(queryInterface<IBaseSinkFilterType>(sink)->reserved(this, nullptr, nullptr));

    const auto graph = createGraph();
    ASSERT_TRUE(buildLine(*graph, {openCamera(), sink}));
    EXPECT_EQ(registration->registerCBHandler(nullptr), VFW_E_ALREADY_CONNECTED);
    expectFrames(*graph, *handler);
    inputOf(sink)->disconnect();
    EXPECT_EQ(handler->story, "build connecting connected:3072 start stop disconnecting disconnected ");
}

TEST_F(Capture, PausingTheSinkHoldsItsFramesBack) {
    const auto collector = makeObject<CFrameCollector>();
    const auto sink = createGrabberSink(collector.get());
    const auto mode = queryInterface<IBaseSinkFilterType>(sink);
    const auto graph = createGraph();
    EXPECT_EQ(mode->getSinkMode(), kSinkModeUnset);
    mode->setSinkMode(kSinkModePause);
    // The stream control is found through the filter in between.
    ASSERT_TRUE(buildLine(*graph, {openCamera(), createGate(makeObject<CIdleGrabberClient>().get()), sink}));
    graph->start();
    for (const uint32_t next : {kSinkModeRun, kSinkModePause, kSinkModeRun, kSinkModeRun}) {
        EXPECT_TRUE(camera.capture(2));
        EXPECT_EQ(mode->setSinkMode(next), next);
    }
    EXPECT_EQ(mode->setSinkMode(7), kSinkModeRun);
    graph->stop();
    EXPECT_TRUE(areCameraFrames(collector->frames.take(), {2, 3, 6, 7}));
}

// The chain counts as connected only once the notice is over, and a mode set in it still acts.
TEST_F(Capture, AModeThatTheHandlerSetsAsTheSinkConnectsActsAsOneSetBefore) {
    const struct {
        uint32_t before;
        uint32_t inNotice;
        std::vector<uint32_t> frames;
    } cases[] = {
        {kSinkModeUnset, kSinkModePause, {2, 3, 6, 7}},
        {kSinkModePause, kSinkModeRun, {0, 1, 2, 3, 6, 7}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(&row - cases);
        const auto handler = makeObject<CLifeHandler>();
        const auto sink = createGrabberSink(handler.get());
        const auto mode = queryInterface<IBaseSinkFilterType>(sink);
        mode->setSinkMode(row.before);
        handler->whenConnected = [&](IDShowFilter* connected) {
            EXPECT_EQ(queryInterface<IBaseSinkFilterType>(connected)->setSinkMode(row.inNotice),
                      row.inNotice);
        };
        const auto graph = createGraph();
        ASSERT_TRUE(buildLine(*graph, {openCamera(), sink}));
        EXPECT_EQ(mode->getSinkMode(), row.inNotice);
        graph->start();
        EXPECT_TRUE(camera.capture(2));
        for (const uint32_t next : {kSinkModeRun, kSinkModePause, kSinkModeRun}) {
            EXPECT_EQ(mode->setSinkMode(next), next);
            EXPECT_TRUE(camera.capture(2));
        }
        graph->stop();
        EXPECT_TRUE(areCameraFrames(handler->frames.take(), row.frames));
        graph->detachFilter(sink.get());
    }
}

// Pausing and resuming each act at once, with or without frames in between, and a resume that the camera
// refuses leaves the sink paused.
TEST_F(Capture, APauseAndAResumeActAtOnceAndTheModeSaysWhatHolds) {
    const auto collector = makeObject<CFrameCollector>();
    const auto sink = createGrabberSink(collector.get());
    const auto mode = queryInterface<IBaseSinkFilterType>(sink);
    const auto graph = createGraph();
    ASSERT_TRUE(buildLine(*graph, {openCamera(), sink}));
    graph->start();
    EXPECT_TRUE(camera.capture(1));
    for (const int whilePaused : {0, 2}) {
        EXPECT_EQ(mode->setSinkMode(kSinkModePause), kSinkModePause);
        EXPECT_TRUE(camera.capture(whilePaused));
        EXPECT_EQ(mode->setSinkMode(kSinkModeRun), kSinkModeRun);
        EXPECT_TRUE(camera.capture(2));
    }
    mode->setSinkMode(kSinkModePause);
    camera.faults.fail("IAMStreamControl::StartAt");
    EXPECT_EQ(mode->setSinkMode(kSinkModeRun), kSinkModePause);
    EXPECT_TRUE(camera.capture(1));
    camera.faults.fail("IAMStreamControl::StartAt", S_OK);
    EXPECT_EQ(mode->setSinkMode(kSinkModeRun), kSinkModeRun);
    EXPECT_TRUE(camera.capture(1));
    graph->stop();
    EXPECT_TRUE(areCameraFrames(collector->frames.take(), {0, 1, 2, 5, 6, 8}));
}

// A paused sink leaves with its hold on the camera's pin: the sink that streams from that pin next, or the
// same one resumed while it was away, gets every frame.
TEST_F(Capture, WhatAPausedSinkSetOnTheCameraEndsWithThatSink) {
    const auto device = openCamera();
    const auto graph = createGraph();
    graph->attachFilter(device.get());
    for (const bool pausedBeforeConnecting : {true, false}) {
        for (const bool sameSinkAgain : {false, true}) {
            SCOPED_TRACE(testing::Message() << pausedBeforeConnecting << sameSinkAgain);
            const auto collector = makeObject<CFrameCollector>();
            const auto first = createGrabberSink(collector.get());
            if (pausedBeforeConnecting) {
                queryInterface<IBaseSinkFilterType>(first)->setSinkMode(kSinkModePause);
            }
            ASSERT_TRUE(buildLine(*graph, {device, first}));
            graph->start();
            EXPECT_TRUE(camera.capture(1));
            queryInterface<IBaseSinkFilterType>(first)->setSinkMode(kSinkModePause);
            EXPECT_TRUE(camera.capture(1));
            graph->stop();
            graph->detachFilter(first.get());
            EXPECT_EQ(collector->frames.take().size(), pausedBeforeConnecting ? 0U : 1U);

            const auto next = sameSinkAgain ? first : createGrabberSink(collector.get());
            const auto mode = queryInterface<IBaseSinkFilterType>(next);
            if (sameSinkAgain) {
                EXPECT_EQ(mode->setSinkMode(kSinkModeRun), kSinkModeRun);
            }
            ASSERT_TRUE(buildLine(*graph, {device, next}));
            EXPECT_EQ(mode->getSinkMode(), kSinkModeRun);
            graph->start();
            EXPECT_TRUE(camera.capture(2));
            graph->stop();
            graph->detachFilter(next.get());
            EXPECT_TRUE(areCameraFrames(collector->frames.take(), {0, 1}));
        }
    }
}

TEST_F(Capture, WithoutStreamControlTheSinkRunsAndSaysSo) {
    camera.hasStreamControl = false;
    const auto sink = createGrabberSink(nullptr);
    const auto mode = queryInterface<IBaseSinkFilterType>(sink);
    const auto graph = createGraph();
    mode->setSinkMode(kSinkModePause);
    ASSERT_TRUE(buildLine(*graph, {openCamera(), sink}));
    EXPECT_EQ(mode->setSinkMode(kSinkModePause), kSinkModeRun);

    const std::string note = "Could not find upstream IAMStreamControl interface. Pausing the sink may not "
                             "be possible for this device.\n";
    EXPECT_TRUE(contains(takeLog(), locatedNote("BaseSinkFilterType", 60, note) +
                                        locatedNote("BaseSinkFilterType", 93, note)));
}

TEST_F(Capture, AnUnpluggedCameraIsReportedAndTheGraphStillStops) {
    camera.pace = CCamera::ePace::RealTime;
    const auto collector = makeObject<CFrameCollector>();
    const auto events = makeObject<CEventCollector>();
    const auto graph = createGraph();
    graph->addEventSink(events.get());
    ASSERT_TRUE(buildLine(*graph, {openCamera(), createGrabberSink(collector.get())}));
    graph->start();
    EXPECT_GE(collector->frames.take(2).size(), 2U);
    camera.unplug();
    EXPECT_EQ(events->codes.take(1), std::vector<long>{EC_DEVICE_LOST});
    graph->stop();
}

TEST_F(Capture, AFailedStartAndARefusedConnectionLeaveEverythingUsable) {
    const auto collector = makeObject<CFrameCollector>();
    const auto device = openCamera();
    const auto sink = createGrabberSink(collector.get());
    const auto graph = createGraph();

    // Before the sink joins: in Wine's graph manager a renderer's S_FALSE hides the failure of any other
    // filter.
    graph->attachFilter(device.get());
    camera.faults.fail("IBaseFilter::Pause", E_ACCESSDENIED);
    EXPECT_EQ(raisedBy([&] { graph->start(); }),
              "70002 FilterGraph:307 Failed to start the graph. Due to : Error: 0x80070005");
    camera.faults.fail("IBaseFilter::Pause", S_OK);

    graph->attachFilter(sink.get());
    collector->accepts = [](const CMediaType&) { return false; };
    EXPECT_FALSE(connect(device, sink));
    collector->accepts = nullptr;
    ASSERT_TRUE(connect(device, sink));
    EXPECT_FALSE(connect(device, sink));
    expectFrames(*graph, *collector);
}

// A filter sits in one graph manager at a time. One that another graph holds is refused before a sink builds
// itself anew, and neither graph changes; once it has left that graph, or that graph is gone, it may join.
TEST_F(Capture, AFilterThatAnotherGraphHoldsIsRefusedUntilItHasLeftThatGraph) {
    const auto handler = makeObject<CLifeHandler>();
    const auto device = openCamera();
    const auto sink = createGrabberSink(handler.get());
    const auto recorder = createAviSink(scratch / "held.avi");
    auto first = createGraph();
    auto second = createGraph();
    ASSERT_TRUE(buildLine(*first, {device, sink}));
    first->attachFilter(recorder.get());
    const auto timeStamps = [&] {
        tComPtr<IMediaSampleGrabberCB> callback;
        innerInterface<IMediaSampleGrabber>(recorder)->GetCallback(callback.put());
        return callback;
    };
    const auto timeStampsBefore = timeStamps();
    handler->story.clear();

    const std::pair<tFilter, std::string> held[] = {
        {device, "Rig Camera"}, {sink, "MediaSampleGrabber"}, {recorder, "MediaSampleGrabber 0001"}};
    for (const auto& [filter, name] : held) {
        EXPECT_EQ(raisedBy([&] { second->attachFilter(filter.get()); }),
                  "70005 FilterGraph:440 Could not add the filter \"" + name +
                      "\" to the graph, as it is in another graph.");
        EXPECT_EQ(adopt(filter->getFilterGraph()), first);
    }
    tFilter attached;
    EXPECT_EQ(second->getAttachedFilter(0, attached.put()), S_FALSE);
    EXPECT_EQ(countFilters(*second), 0U);
    EXPECT_EQ(countFilters(*first), 4U);
    EXPECT_EQ(timeStamps(), timeStampsBefore);
    EXPECT_EQ(handler->story, "");
    expectFrames(*first, *handler);

    EXPECT_EQ(first->detachFilter(device.get()), S_OK);
    EXPECT_EQ(first->detachFilter(sink.get()), S_OK);
    EXPECT_EQ(countFilters(*first), 1U);
    ASSERT_TRUE(buildLine(*second, {device, sink}));
    expectFrames(*second, *handler);

    second.releaseInterface();
    ASSERT_TRUE(buildLine(*first, {device, sink}));
    expectFrames(*first, *handler);
}

// A sink that makes its list at attachment shows its first member, the front filter, only then. One that
// another graph holds makes the sink a filter of that graph, and it is refused as such.
TEST_F(Capture, ASinkWhoseFrontFilterAnotherGraphHoldsIsRefused) {
    const GUID sinks[] = {CATEGORY_FileWriterSinkType, CATEGORY_VideoRendererSinkType};
    for (const GUID& category : sinks) {
        SCOPED_TRACE(testing::PrintToString(category));
        const auto front = create(CATEGORY_InProcessObject, CLSID_MediaSampleGrabber);
        const auto sink =
            create(category, category == CATEGORY_FileWriterSinkType ? CLSID_AviSinkType : GUID_NULL);
        ASSERT_TRUE(queryInterface<IBaseSinkFilterType>(sink)->setFrontFilter(front.get()));
        const auto first = createGraph();
        first->attachFilter(front.get());
        const auto second = createGraph();

        EXPECT_EQ(
            raisedBy([&] { second->attachFilter(sink.get()); }),
            "70005 FilterGraph:440 Could not add the filter \"MediaSampleGrabber\" to the graph, as it is "
            "in another graph.");
        tFilter attached;
        EXPECT_EQ(second->getAttachedFilter(0, attached.put()), S_FALSE);
        EXPECT_EQ(countFilters(*second), 0U);
        EXPECT_EQ(countFilters(*first), 1U);
        EXPECT_EQ(adopt(front->getFilterGraph()), first);
        EXPECT_FALSE(sink->isInGraph());

        EXPECT_EQ(first->detachFilter(front.get()), S_OK);
        EXPECT_EQ(second->attachFilter(sink.get()), S_OK);
        EXPECT_EQ(adopt(front->getFilterGraph()), second);
        EXPECT_EQ(second->detachFilter(sink.get()), S_OK);
        EXPECT_EQ(countFilters(*second), 0U);
    }
}

TEST_F(Capture, ADeviceAndASinkThatOutliveTheirRunningGraphCanJoinAnother) {
    camera.pace = CCamera::ePace::RealTime;
    const auto collector = makeObject<CFrameCollector>();
    const auto device = openCamera();
    const auto sink = createGrabberSink(collector.get());
    for (int round = 0; round < 2; ++round) {
        auto graph = createGraph();
        ASSERT_TRUE(buildLine(*graph, {device, sink}));
        graph->start();
        EXPECT_FALSE(collector->frames.take(1).empty());
        graph.releaseInterface();
        collector->frames.take();

        EXPECT_FALSE(adopt(device->getFilterGraph()));
        EXPECT_FALSE(connect(device, sink));
        device->disconnectPin(outputOf(device).get());
        device->removeFromGraph();
    }
}

}  // namespace
