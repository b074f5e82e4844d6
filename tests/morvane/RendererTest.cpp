#include <algorithm>

#include "tests/support/LibraryTest.h"

using namespace vnbase;
using namespace rig;

namespace {

constexpr COLORREF kLeftColour = RGB(200, 30, 10);
constexpr COLORREF kRightColour = RGB(10, 60, 220);

class Renderer : public CLibraryTest {
protected:
    Renderer() {
        camera.formats = {videoType(MEDIASUBTYPE_RGB32, 160, -120)};
        camera.paint = [](uint32_t, std::span<BYTE> frame) {
            for (size_t i = 0; i < frame.size(); i += 4) {
                const COLORREF colour = i / 4 % 160 < 80 ? kLeftColour : kRightColour;
                std::ranges::copy(std::array{GetBValue(colour), GetGValue(colour), GetRValue(colour)},
                                  &frame[i]);
            }
        };
    }

    // The one visible window of this thread that is not `except`.
    static HWND findPopUp(HWND except = nullptr) {
        for (HWND window = GetTopWindow(nullptr); window; window = GetWindow(window, GW_HWNDNEXT)) {
            if (window != except && IsWindowVisible(window) &&
                GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId()) {
                return window;
            }
        }
        return nullptr;
    }

    static std::tuple<LONG, LONG, LONG, LONG> placeOf(HWND window, HWND parent = nullptr) {
        RECT rect{};
        GetWindowRect(window, &rect);
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
        return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
    }

    void expectVideoIn(HWND window, IDShowFilterGraph& graph) {
        graph.start();
        for (MSG message; PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE);) {
            DispatchMessageW(&message);
        }
        EXPECT_TRUE(camera.capture(3));
        RECT client{};
        GetClientRect(window, &client);
        const HDC canvas = GetDC(window);
        EXPECT_EQ(GetPixel(canvas, client.right / 4, client.bottom / 2), kLeftColour);
        EXPECT_EQ(GetPixel(canvas, client.right * 3 / 4, client.bottom / 2), kRightColour);
        ReleaseDC(window, canvas);
        graph.stop();
    }

    CCamera camera;
};

TEST_F(Renderer, AWindowOfItsOwnTakesTheSizeOfTheVideoAndFollowsTheConnection) {
    const auto sink = create(CATEGORY_VideoRendererSinkType, GUID_NULL);
    const auto renderer = queryInterface<IDShowVideoRenderer>(sink);
    const auto base = queryInterface<IBaseSinkFilterType>(sink);
    int32_t width = 1, height = 1;
    EXPECT_FALSE(renderer->getVideoSize(&width, &height));
    renderer->setWindowRect(300, 200, -1, -1);

    const auto graph = createGraph();
    ASSERT_TRUE(buildLine(*graph, {openCamera(), sink}));
    const HWND window = findPopUp();
    ASSERT_TRUE(window);
    EXPECT_EQ(placeOf(window), std::tuple(300, 200, 160, 120));
    EXPECT_TRUE(renderer->getVideoSize(&width, &height));
    EXPECT_EQ(std::pair(width, height), std::pair(160, -120));
    expectVideoIn(window, *graph);

    renderer->setWindowRect(50, 60, 320, -1);
    EXPECT_EQ(placeOf(window), std::tuple(50, 60, 320, 120));
    EXPECT_TRUE(renderer->getWindowRect(nullptr, nullptr, &width, &height));
    EXPECT_EQ(std::pair(width, height), std::pair(320, -1));
    for (const bool show : {false, true}) {
        base->showSink(show);
        EXPECT_EQ(IsWindowVisible(window) != FALSE, show);
    }
    inputOf(sink)->disconnect();
    EXPECT_FALSE(IsWindowVisible(window));
    graph->detachFilter(sink.get());
    EXPECT_FALSE(IsWindow(window));
}

// The renderer would show its window itself when the video starts.
TEST_F(Renderer, AWindowHiddenAfterTheConnectionStaysHiddenUntilItIsShownOrConnectedAgain) {
    const auto sink = create(CATEGORY_VideoRendererSinkType, GUID_NULL);
    const auto base = queryInterface<IBaseSinkFilterType>(sink);
    const auto graph = createGraph();
    const auto device = openCamera();
    ASSERT_TRUE(buildLine(*graph, {device, sink}));
    const HWND window = findPopUp();
    ASSERT_TRUE(window);
    base->showSink(false);
    for (int round = 0; round < 2; ++round) {
        graph->start();
        EXPECT_TRUE(camera.capture(2));
        for (MSG message; PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE);) {
            DispatchMessageW(&message);
        }
        EXPECT_FALSE(IsWindowVisible(window));
        graph->stop();
    }
    base->showSink(true);
    EXPECT_TRUE(IsWindowVisible(window));
    expectVideoIn(window, *graph);

    base->showSink(false);
    inputOf(sink)->disconnect();
    ASSERT_TRUE(connect(device, sink));
    EXPECT_TRUE(IsWindowVisible(window));
}

TEST_F(Renderer, AChildWindowIsMadeAnewBehindTheFrontFilterAtEachAttachment) {
    const tOwned<HWND, DestroyWindow> owner(CreateWindowExW(
        0, L"STATIC", L"The caller's window", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 500, 100,
        400, 300, nullptr, nullptr, nullptr, nullptr));
    const auto sink = create(CATEGORY_VideoRendererSinkType, GUID_NULL);
    const auto gate = createGate(makeObject<CIdleGrabberClient>().get());
    const auto renderer = queryInterface<IDShowVideoRenderer>(sink);
    queryInterface<IBaseSinkFilterType>(sink)->setFrontFilter(gate.get());
    renderer->setOwnerWindow(owner.get());
    renderer->setWindowRect(20, 30, 240, 180);

    const auto graph = createGraph();
    const auto device = openCamera();
    graph->attachFilter(device.get());
    {
        const CServedClass broken(CLSID_VideoRenderer, [](IUnknown*) { return nullptr; });
        EXPECT_TRUE(contains(raisedBy([&] { graph->attachFilter(sink.get()); }), "10001 DShowFilter:60 "));
    }
    for (int round = 0; round < 2; ++round) {
        graph->attachFilter(sink.get());
        ASSERT_TRUE(connect(device, sink));
        EXPECT_TRUE(inputOf(gate)->isConnected());
        EXPECT_EQ(renderer->getOwnerWindow(), owner.get());
        const HWND child = GetWindow(owner.get(), GW_CHILD);
        ASSERT_TRUE(child);
        EXPECT_EQ(findPopUp(owner.get()), nullptr);
        EXPECT_EQ(placeOf(child, owner.get()), std::tuple(20, 30, 240, 180));
        expectVideoIn(child, *graph);
        graph->detachFilter(sink.get());
        EXPECT_EQ(GetWindow(owner.get(), GW_CHILD), nullptr);
    }
}

// A sink that stood in its own chain would build itself without end, and keep itself alive.
TEST_F(Renderer, ASinkRefusesAFrontFilterThatWouldHoldItAndKeepsTheOneItHad) {
    const auto first = create(CATEGORY_VideoRendererSinkType, GUID_NULL);
    const auto second = create(CATEGORY_VideoRendererSinkType, GUID_NULL);
    const auto holder = create(CATEGORY_VideoRendererSinkType, GUID_NULL);
    const auto grabberSink = createGrabberSink(makeObject<CIdleGrabberClient>().get());
    const auto recorder = create(CATEGORY_FileWriterSinkType, CLSID_AviSinkType);
    const auto gate = createGate(makeObject<CIdleGrabberClient>().get());
    const auto setFront = [](const tFilter& sink, const tFilter& filter) {
        return queryInterface<IBaseSinkFilterType>(sink)->setFrontFilter(filter.get());
    };
    ASSERT_TRUE(setFront(first, gate));
    ASSERT_TRUE(setFront(second, first));
    ASSERT_EQ(queryInterface<IDynamicChain>(holder)->pushBack(second.get()), S_OK);
    ASSERT_EQ(queryInterface<IFileWriterSinkType>(recorder)->setCodec(first.get()), S_OK);

    const struct {
        const tFilter& sink;
        const tFilter& filter;
    } refusals[] = {
        {first, first},              // the sink itself
        {grabberSink, grabberSink},  // which never places it, but would keep itself alive
        {first, second},             // whose front filter is the sink
        {first, holder},             // which holds the second
        {first, recorder},           // whose codec is the sink
    };
    for (const auto& row : refusals) {
        EXPECT_FALSE(setFront(row.sink, row.filter)) << &row - refusals;
    }

    const auto graph = createGraph();
    ASSERT_TRUE(buildLine(*graph, {openCamera(), first}));
    EXPECT_TRUE(inputOf(gate)->isConnected());
    expectVideoIn(findPopUp(), *graph);
    graph->detachFilter(first.get());
}

// The names of the filters that the graph manager holds, sorted.
std::vector<std::wstring> heldFilters(IDShowFilterGraph& graph) {
    const auto manager = adopt(static_cast<IFilterGraph*>(graph.queryGraphInterface(IID_IFilterGraph)));
    tComPtr<IEnumFilters> filters;
    manager->EnumFilters(filters.put());
    std::vector<std::wstring> names;
    for (tComPtr<IBaseFilter> filter; filters->Next(1, filter.put(), nullptr) == S_OK;) {
        FILTER_INFO info{};
        filter->QueryFilterInfo(&info);
        adopt(info.pGraph);
        names.emplace_back(info.achName);
    }
    std::ranges::sort(names);
    return names;
}

// The renderer takes no compressed video, so the manager puts a decoder of its own in front of it.
TEST_F(Renderer, AConnectionThatTheManagerBridgedIsTakenApartWhole) {
    camera.formats = {compressedVideoType(MAKEFOURCC('C', 'R', 'A', 'M'), 64, 48)};
    const auto graph = createGraph();
    const auto device = openCamera();
    const auto reconnected = [&](const tFilter& sink) {
        bool done = false;
        return raisedBy([&] { done = connect(device, sink); }).empty() && done;
    };
    const auto plainSink = create(CATEGORY_VideoRendererSinkType, GUID_NULL);
    const auto gatedSink = create(CATEGORY_VideoRendererSinkType, GUID_NULL);
    const auto gate = createGate(makeObject<CIdleGrabberClient>().get());
    queryInterface<IBaseSinkFilterType>(gatedSink)->setFrontFilter(gate.get());
    graph->attachFilter(device.get());

    const struct {
        const tFilter& sink;
        std::vector<std::wstring> held;  // while it is not connected
    } cases[] = {
        {plainSink, {L"Rig Camera", L"Video Renderer"}},
        {gatedSink, {L"Rig Camera", L"Update Gate", L"Video Renderer"}},
    };
    for (const auto& [sink, held] : cases) {
        graph->attachFilter(sink.get());
        for (int round = 0; round < 3; ++round) {
            ASSERT_TRUE(reconnected(sink)) << round;
            EXPECT_GT(heldFilters(*graph).size(), held.size());
            inputOf(sink)->disconnect();
            EXPECT_FALSE(outputOf(device)->isConnected());
            EXPECT_EQ(heldFilters(*graph), held);
        }
        ASSERT_TRUE(reconnected(sink));
        graph->detachFilter(sink.get());
        EXPECT_FALSE(outputOf(device)->isConnected());
        EXPECT_EQ(heldFilters(*graph), std::vector<std::wstring>{L"Rig Camera"});
        graph->attachFilter(sink.get());
        EXPECT_TRUE(reconnected(sink));
        graph->detachFilter(sink.get());
    }
    // Taking the camera away ends the bridge too.
    graph->attachFilter(plainSink.get());
    ASSERT_TRUE(reconnected(plainSink));
    graph->detachFilter(device.get());
    EXPECT_FALSE(inputOf(plainSink)->isConnected());
    EXPECT_EQ(heldFilters(*graph), std::vector<std::wstring>{L"Video Renderer"});
    graph->attachFilter(device.get());
    EXPECT_TRUE(reconnected(plainSink));
    graph->detachFilter(plainSink.get());

    const auto other = createGrabberSink(makeObject<CIdleGrabberClient>().get());
    graph->attachFilter(other.get());
    EXPECT_TRUE(reconnected(other));
}

}  // namespace
