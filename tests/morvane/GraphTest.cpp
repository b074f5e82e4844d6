#include <optional>

#include "rig/GraphManager.h"
#include "tests/support/LibraryTest.h"

using namespace vnbase;
using namespace rig;
using namespace win32_utils;

namespace {

class Graph : public CLibraryTest {
protected:
    CCamera camera;
};

bool isRunningObject(const std::wstring& item) {
    tComPtr<IRunningObjectTable> table;
    tComPtr<IMoniker> moniker;
    GetRunningObjectTable(0, table.put());
    CreateItemMoniker(L"!", item.c_str(), moniker.put());
    return table->IsRunning(moniker.get()) == S_OK;
}

TEST_F(Graph, ItIsInTheRunningObjectTableForItsLife) {
    auto graph = createGraph();
    wchar_t item[64];
    wsprintfW(item, L"FilterGraph %p pid %08x", adopt(graph->queryGraphInterface(IID_IGraphBuilder)).get(),
              GetCurrentProcessId());
    EXPECT_TRUE(isRunningObject(item));
    graph.releaseInterface();
    EXPECT_FALSE(isRunningObject(item));
}

TEST_F(Graph, TheListsCountFromZeroAndTheFilterListIsReadAnewOnlyAfterAChange) {
    const auto graph = createGraph();
    const auto device = openCamera();
    EXPECT_EQ(graph->detachFilter(device.get()), E_INVALIDARG);
    graph->attachFilter(device.get());
    tFilter attached;
    EXPECT_EQ(graph->getAttachedFilter(0, attached.put()), S_OK);
    EXPECT_EQ(attached, device);
    EXPECT_EQ(graph->getAttachedFilter(1, attached.put()), S_FALSE);
    EXPECT_EQ(graph->getAttachedFilter(0, nullptr), E_POINTER);

    tComPtr<IBaseFilter> listed;
    EXPECT_EQ(graph->getGraphFilter(0, listed.put()), S_OK);
    adopt(static_cast<IFilterGraph*>(graph->queryGraphInterface(IID_IFilterGraph)))
        ->AddFilter(camera.createFilter().get(), L"Unseen");
    EXPECT_EQ(graph->getGraphFilter(1, listed.put()), S_FALSE);
    graph->addFilter(camera.createFilter().get(), nullptr);
    EXPECT_EQ(graph->getGraphFilter(2, listed.put()), S_OK);
}

TEST_F(Graph, CallsThatTheManagerServesArePassedOnWithTheirFailures) {
    CGraphManager manager;
    const auto graph = createGraph();
    const auto device = openCamera();
    REFERENCE_TIME start = 0;
    graph->getStartTime(&start);
    EXPECT_EQ(start, CGraphManager::kStartTime);
    EXPECT_TRUE(graph->addFilterToCache(device.get()));
    EXPECT_EQ(manager.filtersCached, 1U);

    const auto persist = queryInterface<IPersistStream>(graph);
    tComPtr<IStream> stream;
    CreateStreamOnHGlobal(nullptr, TRUE, stream.put());
    ULARGE_INTEGER size{};
    CLSID clsid{};
    EXPECT_EQ(persist->Save(stream.get(), TRUE), S_OK);
    stream->Seek({}, STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(persist->Load(stream.get()), S_OK);
    EXPECT_EQ(persist->GetSizeMax(&size), S_OK);
    EXPECT_EQ(size.QuadPart, CGraphManager::kSavedGraph.size());
    EXPECT_EQ(persist->GetClassID(&clsid), S_OK);
    EXPECT_EQ(persist->IsDirty(), S_FALSE);
    EXPECT_FALSE(queryInterface<IPersist>(graph));

    manager.faults.fail("IGraphConfig::GetStartTime");
    manager.faults.fail("IGraphConfig::AddFilterToCache");
    manager.withheld = {IID_IPersistStream, IID_IMediaFilter};
    EXPECT_EQ(raisedBy([&] { graph->getStartTime(&start); }),
              "70000 FilterGraph:509 Failed to retrieve the start reference time of the graph. Due to : "
              "Error: 0x80004005");
    EXPECT_TRUE(contains(raisedBy([&] { graph->getReferenceClock(); }), "70000 FilterGraph:539 "));
    EXPECT_FALSE(graph->addFilterToCache(device.get()));
    EXPECT_EQ(persist->IsDirty(), E_NOINTERFACE);
}

TEST_F(Graph, AManagerThatLacksSomethingFailsTheCreation) {
    CGraphManager manager;
    const std::pair<IID, const char*> cases[] = {
        {IID_IGraphBuilder, "149 IID_IGraphBuilder could not be build."},
        {IID_IMediaControl, "212 Retrieving IMediaControl interface failed."},
        {IID_IMediaEventEx, "221 Retrieving IMediaEventEx interface failed."},
        {IID_IGraphConfig, "229 Retrieving IGraphConfig interface failed."},
    };
    for (const auto& [iid, error] : cases) {
        manager.withheld = {iid};
        EXPECT_EQ(raisedBy(createGraph),
                  std::string("70001 FilterGraph:") + error + " Due to : Error: 0x80004002");
    }
}

TEST_F(Graph, FailuresOfAFilterAreRaisedWithTheirCodes) {
    const auto graph = createGraph();
    const auto device = openCamera();
    const auto failing = [&](const char* call, const std::function<void()>& action, HRESULT hr = E_FAIL) {
        camera.faults.fail(call, hr);
        const std::string error = raisedBy(action);
        camera.faults.fail(call, S_OK);
        return error;
    };
    EXPECT_EQ(failing(
                  "IBaseFilter::JoinFilterGraph", [&] { graph->attachFilter(device.get()); },
                  VFW_E_CERTIFICATION_FAILURE),
              "70005 FilterGraph:433 Could not add a filter to the graph, cause the filter does not support "
              "uncertified "
              "applications(?).\nFiltername = Rig Camera, COM errordescription = Error: 0x80040295\n");

    graph->attachFilter(device.get());
    EXPECT_TRUE(contains(failing("IBaseFilter::Pause", [&] { graph->pause(); }), "70003 FilterGraph:329 "));
    EXPECT_EQ(failing("IBaseFilter::Stop", [&] { graph->stop(); }),
              "70003 FilterGraph:318 Failed to stop the graph. Due to : Error: 0x80004005");

    const auto sink = createGrabberSink(nullptr);
    graph->attachFilter(sink.get());
    ASSERT_TRUE(connect(device, sink));
    EXPECT_EQ(failing("IPin::Disconnect", [&] { outputOf(device)->disconnect(); }),
              "70005 FilterGraph:408 Failed to disconnect the pins. Due to : Error: 0x80004005");

    takeLog();
    graph->start();
    EXPECT_EQ(takeLog(), locatedNote("FilterGraph", 300, "Graph returned S_FALSE, so not yet started ...\n"));
    EXPECT_TRUE(adopt(graph->getReferenceClock()));
    graph->stop();
}

// What the graph and each filter say about membership agrees with what the manager has done.
TEST_F(Graph, AFilterIsAttachedOnlyWhileTheManagerHoldsIt) {
    CGraphManager manager;
    const auto graph = createGraph();
    const auto device = openCamera();
    const auto sink = createGrabberSink(nullptr);
    const auto attached = [&](uint32_t index) {
        tFilter filter;
        graph->getAttachedFilter(index, filter.put());
        return filter;
    };
    const auto inGraph = [&](const tFilter& filter) {
        return std::pair(filter->isInGraph(), adopt(filter->getFilterGraph()) == graph);
    };

    camera.faults.fail("IBaseFilter::JoinFilterGraph");
    EXPECT_EQ(raisedBy([&] { graph->attachFilter(device.get()); }),
              "70005 FilterGraph:440 Could not add the filter \"Rig Camera\" to the graph. Due to : Error: "
              "0x80004005");
    EXPECT_EQ(attached(0), nullptr);
    EXPECT_EQ(inGraph(device), std::pair(false, false));
    camera.faults.fail("IBaseFilter::JoinFilterGraph", S_OK);

    ASSERT_TRUE(buildLine(*graph, {device, sink}));
    graph->start();
    EXPECT_EQ(graph->detachFilter(sink.get()), VFW_E_NOT_STOPPED);
    EXPECT_EQ(graph->detachFilter(device.get()), VFW_E_NOT_STOPPED);
    EXPECT_EQ(attached(1), sink);
    EXPECT_EQ(inGraph(sink), std::pair(true, true));
    EXPECT_EQ(inGraph(device), std::pair(true, true));

    graph->stop();
    EXPECT_EQ(graph->detachFilter(sink.get()), S_OK);
    EXPECT_EQ(graph->detachFilter(device.get()), S_OK);
    EXPECT_EQ(attached(0), nullptr);
    EXPECT_EQ(inGraph(sink), std::pair(false, false));
    EXPECT_EQ(inGraph(device), std::pair(false, false));
    tComPtr<IBaseFilter> left;
    EXPECT_EQ(graph->getGraphFilter(0, left.put()), S_FALSE);
}

// Only another manager counts. An aggregated manager names itself to its filters through a pointer of its
// inner object, and its graph still takes a filter twice.
TEST_F(Graph, AFilterMayBeAttachedTwiceToOneGraph) {
    for (const bool aggregated : {false, true}) {
        SCOPED_TRACE(aggregated);
        std::optional<CGraphManager> manager;
        if (aggregated) {
            manager.emplace();
        }
        const auto graph = createGraph();
        const auto device = openCamera();
        const auto sink = createGrabberSink(nullptr);
        for (const auto& filter : {device, device, sink, sink}) {
            EXPECT_EQ(raisedBy([&] { graph->attachFilter(filter.get()); }), "");
        }
        tFilter attached;
        EXPECT_EQ(graph->getAttachedFilter(3, attached.put()), S_OK);
        EXPECT_EQ(attached, sink);
        EXPECT_TRUE(connect(device, sink));
    }
}

TEST_F(Graph, TheDumpListsTheFiltersAndThenTheConnectionsDownstream) {
    const auto graph = createGraph();
    takeLog();
    graph->dumpToLog();
    EXPECT_EQ(takeLog(), "<Graph>\n</Graph>\n");

    const auto device = openCamera();
    const auto sink = createGrabberSink(nullptr);
    ASSERT_TRUE(buildLine(*graph, {device, sink}));
    graph->addFilter(camera.createFilter().get(), L"A \"lone\" one");
    std::wstring expected = L"<Graph>\n";
    tComPtr<IBaseFilter> filter;
    for (uint32_t i = 0; graph->getGraphFilter(i, filter.put()) == S_OK; ++i) {
        FILTER_INFO info;
        CLSID clsid;
        filter->QueryFilterInfo(&info);
        filter->GetClassID(&clsid);
        adopt(info.pGraph);
        expected += concat(L"<Filter id=\"", info.achName, L"\" clsid =\"", clsid, L"\" />\n");
    }
    expected += L"<connect direct=\"yes\" src=\"Rig Camera\" srcpin=\"Capture\" dest=\"MediaSampleGrabber\" "
                L"destpin=\"Input\" />\n"
                L"<connect direct=\"yes\" src=\"MediaSampleGrabber\" srcpin=\"Output\" dest=\"Null "
                L"Renderer\" destpin=\"In\" />\n"
                L"</Graph>\n";
    graph->dumpToLog();
    EXPECT_EQ(takeLog(), wstringToUtf8(expected));
}

}  // namespace
