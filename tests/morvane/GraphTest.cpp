/*
 * Drives the library's filter graph object through its public interface and checks its return
 * codes, the full text of its errors, its membership lists and the dump it writes to the log.
 * Tests that have to watch the filter graph manager or make it fail declare a CGraphManager before
 * they call createGraph, because the graph takes up its manager when it is created. Failures are
 * armed by call name and stay armed until the same name is set to S_OK. The dump tests build their
 * graphs from CJunction filters held by a CJunctionGraph, and empty the log with takeLog just
 * before dumping so that only the dump is compared.
 */
#include <algorithm>
#include <optional>
#include <regex>

#include "dsbase/BaseInputPin.h"
#include "dsbase/BaseOutputPin.h"
#include "rig/GraphManager.h"
#include "tests/support/LibraryTest.h"

using namespace vnbase;
using namespace rig;
using namespace win32_utils;

namespace {

class Graph : public CLibraryTest {
protected:
    // A fixture member, so it outlives the graphs and filters that are local to a test body.
    CCamera camera;
};

// Builds the same kind of item moniker that the graph is registered under and asks the table for
// it. IsRunning answers S_FALSE, also a success code, for an unknown object, so only S_OK counts.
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
    // The name carries the address of the IGraphBuilder interface, so it has to be taken from the
    // graph under test. The adopted reference is gone at the end of this statement; if it were
    // kept, the manager would outlive the release below and stay in the table. The longest text is
    // 12 + 16 + 5 + 8 = 41 characters, which fits the buffer.
    wsprintfW(item, L"FilterGraph %p pid %08x", adopt(graph->queryGraphInterface(IID_IGraphBuilder)).get(),
              GetCurrentProcessId());
    EXPECT_TRUE(isRunningObject(item));
    graph.releaseInterface();
    EXPECT_FALSE(isRunningObject(item));
}

TEST_F(Graph, TheListsCountFromZeroAndTheFilterListIsReadAnewOnlyAfterAChange) {
    const auto graph = createGraph();
    const auto device = openCamera();
    // Detaching a filter that was never attached is a returned code and not an exception.
    EXPECT_EQ(graph->detachFilter(device.get()), E_INVALIDARG);
    graph->attachFilter(device.get());
    tFilter attached;
    EXPECT_EQ(graph->getAttachedFilter(0, attached.put()), S_OK);
    EXPECT_EQ(attached, device);
    // Past the end the answer is S_FALSE, which SUCCEEDED would accept, so loops over these lists
    // must compare with S_OK.
    EXPECT_EQ(graph->getAttachedFilter(1, attached.put()), S_FALSE);
    EXPECT_EQ(graph->getAttachedFilter(0, nullptr), E_POINTER);

    tComPtr<IBaseFilter> listed;
    // This first read makes the graph take its list from the manager, which holds one filter at
    // this point.
    EXPECT_EQ(graph->getGraphFilter(0, listed.put()), S_OK);
    // Goes to the manager directly, past the library, so the library is not told that the list has
    // changed.
    adopt(static_cast<IFilterGraph*>(graph->queryGraphInterface(IID_IFilterGraph)))
        ->AddFilter(camera.createFilter().get(), L"Unseen");
    // The manager now holds two filters, yet index 1 is still past the end of the list read
    // before.
    EXPECT_EQ(graph->getGraphFilter(1, listed.put()), S_FALSE);
    graph->addFilter(camera.createFilter().get(), nullptr);
    // Adding through the library made the list stale. The new reading has three filters: the
    // device, the unseen one and the one just added, so index 2 is the last.
    EXPECT_EQ(graph->getGraphFilter(2, listed.put()), S_OK);
}

TEST_F(Graph, CallsThatTheManagerServesArePassedOnWithTheirFailures) {
    // Has to exist before the graph is created, or the graph would get another manager.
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
    // Save leaves the stream position behind the written data, so Load would find nothing without
    // going back to the start.
    stream->Seek({}, STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(persist->Load(stream.get()), S_OK);
    EXPECT_EQ(persist->GetSizeMax(&size), S_OK);
    EXPECT_EQ(size.QuadPart, CGraphManager::kSavedGraph.size());
    EXPECT_EQ(persist->GetClassID(&clsid), S_OK);
    EXPECT_EQ(persist->IsDirty(), S_FALSE);
    // IPersistStream derives from IPersist, but the graph does not answer for the base interface
    // on its own.
    EXPECT_FALSE(queryInterface<IPersist>(graph));

    manager.faults.fail("IGraphConfig::GetStartTime");
    manager.faults.fail("IGraphConfig::AddFilterToCache");
    // Takes effect on the graph that exists already: interfaces that the library asks the manager
    // for from now on are refused.
    manager.withheld = {IID_IPersistStream, IID_IMediaFilter};
    // The expected text holds the error code, the source name with its line, the message and the
    // cause, so moving code in the library's source changes it.
    EXPECT_EQ(raisedBy([&] { graph->getStartTime(&start); }),
              "70000 FilterGraph:509 Failed to retrieve the start reference time of the graph. Due to : "
              "Error: 0x80004005");
    EXPECT_TRUE(contains(raisedBy([&] { graph->getReferenceClock(); }), "70000 FilterGraph:539 "));
    // This call reports the manager's failure as false, where getStartTime raises an error for it.
    EXPECT_FALSE(graph->addFilterToCache(device.get()));
    // The same pointer answered S_FALSE above. It now fails because the manager's own interface is
    // asked for during the call and is withheld.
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
        // The assignment replaces the set, so exactly one interface is missing in each round and
        // the error must name that one. The cause is E_NOINTERFACE in each case.
        manager.withheld = {iid};
        EXPECT_EQ(raisedBy(createGraph),
                  std::string("70001 FilterGraph:") + error + " Due to : Error: 0x80004002");
    }
}

TEST_F(Graph, FailuresOfAFilterAreRaisedWithTheirCodes) {
    const auto graph = createGraph();
    const auto device = openCamera();
    // Arms one failure, runs the action and disarms it again, so that later calls of the same name
    // succeed. The disarming is reached because raisedBy turns the error into text instead of
    // letting it pass.
    const auto failing = [&](const char* call, const std::function<void()>& action, HRESULT hr = E_FAIL) {
        camera.faults.fail(call, hr);
        const std::string error = raisedBy(action);
        camera.faults.fail(call, S_OK);
        return error;
    };
    // This code has a message of its own that names the filter; other failures to join get the
    // general one checked in the next test.
    EXPECT_EQ(failing(
                  "IBaseFilter::JoinFilterGraph", [&] { graph->attachFilter(device.get()); },
                  VFW_E_CERTIFICATION_FAILURE),
              "70005 FilterGraph:433 Could not add a filter to the graph, cause the filter does not support "
              "uncertified "
              "applications(?).\nFiltername = Rig Camera, COM errordescription = Error: 0x80040295\n");

    // Possible because the refused attempt above left the device outside the graph.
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
    // S_FALSE from the manager means that the change of state is not complete yet. That is no
    // failure, so start writes a note and raises nothing.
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
    // Yields null for an index past the end, since the fresh pointer is then left empty.
    const auto attached = [&](uint32_t index) {
        tFilter filter;
        graph->getAttachedFilter(index, filter.put());
        return filter;
    };
    // Asks the filter in two ways, by its flag and by the graph it names, so that a disagreement
    // between them shows up as a mixed pair.
    const auto inGraph = [&](const tFilter& filter) {
        return std::pair(filter->isInGraph(), adopt(filter->getFilterGraph()) == graph);
    };

    camera.faults.fail("IBaseFilter::JoinFilterGraph");
    EXPECT_EQ(raisedBy([&] { graph->attachFilter(device.get()); }),
              "70005 FilterGraph:440 Could not add the filter \"Rig Camera\" to the graph. Due to : Error: "
              "0x80004005");
    // A filter that could not join is neither in the graph's list nor does it believe itself to be
    // in the graph.
    EXPECT_EQ(attached(0), nullptr);
    EXPECT_EQ(inGraph(device), std::pair(false, false));
    camera.faults.fail("IBaseFilter::JoinFilterGraph", S_OK);

    ASSERT_TRUE(buildLine(*graph, {device, sink}));
    graph->start();
    // The refusal must leave everything as it was: index 1 still being the sink shows that neither
    // filter has left the list.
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
    // Asks for the manager's filters and not for the attached ones. The grabber sink brings a Null
    // Renderer with it, as the dump test shows, so an empty list also proves that this one was
    // removed.
    EXPECT_EQ(graph->getGraphFilter(0, left.put()), S_FALSE);
}

// Only another manager counts. An aggregated manager names itself to its filters through a pointer of its
// inner object, and its graph still takes a filter twice.
TEST_F(Graph, AFilterMayBeAttachedTwiceToOneGraph) {
    for (const bool aggregated : {false, true}) {
        SCOPED_TRACE(aggregated);
        // Declared ahead of the graph so that a manager placed in it is destroyed after the graph.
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
        // Four attachments make four entries, with indexes 0 and 1 for the device and 2 and 3 for
        // the sink: repeats are kept.
        EXPECT_EQ(graph->getAttachedFilter(3, attached.put()), S_OK);
        EXPECT_EQ(attached, sink);
        EXPECT_TRUE(connect(device, sink));
    }
}

// A filter of the test's own whose pins take any connection and stream nothing. Outputs can be left out of
// its pin list, and shown later, as a filter does that makes pins while it is being connected.
class CJunction final : public CBaseFilter {
public:
    class CInput final : public CBaseInputPin {
    public:
        CInput(CJunction& filter, std::wstring_view name) : CBaseInputPin(filter, name) {}

        HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
        HRESULT QueryId(LPWSTR* id) override {
            if (onQueryId) {
                // The member is emptied before the callback runs, so a callback that leads to
                // another QueryId does not run again.
                std::exchange(onQueryId, nullptr)();
            }
            return CBaseInputPin::QueryId(id);
        }

        std::function<void()> onQueryId;  // once, before the ID is given

    private:
        HRESULT processSample(IMediaSample*) override { return S_OK; }
    };

    class COutput final : public CBaseOutputPin {
    public:
        COutput(CJunction& filter, std::wstring_view name) : CBaseOutputPin(filter, name) {}

        HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
        // Offers a single type at position 0, enough for Connect to settle on one when it is given
        // none.
        HRESULT GetMediaType(int position, CMediaType* type) override {
            if (position != 0) {
                return VFW_S_NO_MORE_ITEMS;
            }
            *type = CMediaType();
            type->majortype = MEDIATYPE_Stream;
            type->formattype = FORMAT_None;
            return S_OK;
        }
        // A connection is completed only after an allocator has been agreed on, so one buffer of
        // one byte is asked for although no sample is sent.
        HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override {
            request->cBuffers = 1;
            request->cbBuffer = 1;
            ALLOCATOR_PROPERTIES granted;
            return allocator->SetProperties(request, &granted);
        }

        // Affects only the enumeration of pins: a connection that the pin already has stays in
        // place.
        bool listed = true;
    };

    // Takes at most two inputs and three outputs, because the names are picked from these tables
    // by index.
    CJunction(size_t inputs, size_t outputs) : CBaseFilter(nullptr, GUID_NULL) {
        static constexpr std::wstring_view kInputs[] = {L"In0", L"In1"};
        static constexpr std::wstring_view kOutputs[] = {L"Out0", L"Out1", L"Out2"};
        for (size_t i = 0; i < inputs; ++i) {
            inputs_.push_back(std::make_unique<CInput>(*this, kInputs[i]));
        }
        for (size_t i = 0; i < outputs; ++i) {
            outputs_.push_back(std::make_unique<COutput>(*this, kOutputs[i]));
        }
    }

    int GetPinCount() override { return static_cast<int>(listedPins().size()); }
    // Indexes count listed pins only, inputs first. With one input and Out0 hidden, index 0 is In0
    // and index 1 is Out1; any index outside the list gives null.
    CBasePin* GetPin(int index) override {
        const auto pins = listedPins();
        return index >= 0 && static_cast<size_t>(index) < pins.size() ? pins[index] : nullptr;
    }

    // Reaches a pin whether it is listed or not, which lets a test connect an output and hide it.
    // An index that does not exist throws.
    CInput& input(size_t index) { return *inputs_.at(index); }
    COutput& output(size_t index) { return *outputs_.at(index); }

    // Breaks the connections that the test made, which hold each filter through its neighbours.
    void disconnectAll() {
        // Disconnect frees only this end of a connection; the other end is freed when its own
        // filter is told to disconnect.
        for (const auto& pin : inputs_) {
            pin->Disconnect();
        }
        for (const auto& pin : outputs_) {
            pin->Disconnect();
        }
    }

private:
    // Built anew on each call, so a change of the listed flag shows at the next enumeration.
    std::vector<CBasePin*> listedPins() const {
        std::vector<CBasePin*> pins;
        for (const auto& pin : inputs_) {
            pins.push_back(pin.get());
        }
        for (const auto& pin : outputs_) {
            if (pin->listed) {
                pins.push_back(pin.get());
            }
        }
        return pins;
    }

    // Held by pointer so that the pins keep their addresses while the vectors grow.
    std::vector<std::unique_ptr<CInput>> inputs_;
    std::vector<std::unique_ptr<COutput>> outputs_;
};

// A graph of the library over filters of the test's own. The pins are connected directly, as the manager
// would connect them, so that a cycle can be made too.
class CJunctionGraph {
public:
    ~CJunctionGraph() {
        // Runs before the members are destroyed. Connected filters hold one another, and those in
        // a cycle would never be freed if their connections were still there.
        for (const auto& [name, filter] : filters_) {
            filter->disconnectAll();
        }
    }

    // The returned reference stays valid when more filters are added, because the vector moves
    // only the pointers to them.
    CJunction& add(const std::wstring& name, size_t inputs, size_t outputs) {
        auto filter = makeObject<CJunction>(inputs, outputs);
        EXPECT_EQ(graph->addFilter(filter.get(), name.c_str()), S_OK);
        return *filters_.emplace_back(name, filter).second;
    }

    // The name must have been added before; the search result is used without a check.
    CJunction& operator[](std::wstring_view name) {
        return *std::ranges::find(filters_, name, &tEntry::first)->second;
    }

    static void link(CJunction& from, size_t output, CJunction& to, size_t input) {
        EXPECT_EQ(from.output(output).Connect(&to.input(input), nullptr), S_OK);
    }

    // Declared before the filters, so it is released after them.
    const tComPtr<vnbase::IDShowFilterGraph> graph = createGraph();

private:
    using tEntry = std::pair<std::wstring, tComPtr<CJunction>>;
    std::vector<tEntry> filters_;
};

// The connections of a dump in the log, each as "source.pin>destination.pin".
std::vector<std::string> dumpedConnections(const std::string& log) {
    // The pattern itself contains a parenthesis followed by a quote, so the raw string needs the
    // tilde in its delimiter. A line from A's Out0 to B's In0 becomes "A.Out0>B.In0"; the lines
    // that list filters do not match.
    static const std::regex element(
        R"~(<connect direct="yes" src="([^"]*)" srcpin="([^"]*)" dest="([^"]*)" destpin="([^"]*)" />)~");
    std::vector<std::string> connections;
    for (std::sregex_iterator it(log.begin(), log.end(), element), end; it != end; ++it) {
        connections.push_back((*it)[1].str() + "." + (*it)[2].str() + ">" + (*it)[3].str() + "." +
                              (*it)[4].str());
    }
    return connections;
}

// The manager lists the filters in an order of its own; the dump follows the connections from each source.
TEST_F(Graph, EveryPathDownstreamIsDumpedOnceFromItsSourceAndEndsAtAFilterOnIt) {
    using tConnections = std::vector<std::string>;
    const std::pair<const char*, std::function<tConnections(CJunctionGraph&)>> shapes[] = {
        {"line",
         [](CJunctionGraph& g) {
             // Added from the end of the line upwards, so the order of adding differs from the
             // order expected in the dump.
             g.add(L"C", 1, 0);
             g.add(L"B", 1, 1);
             g.add(L"A", 0, 1);
             g.link(g[L"A"], 0, g[L"B"], 0);
             g.link(g[L"B"], 0, g[L"C"], 0);
             return tConnections{"A.Out0>B.In0", "B.Out0>C.In0"};
         }},
        {"fork: the branch below the first output comes first",
         [](CJunctionGraph& g) {
             g.add(L"Y", 1, 0);
             g.add(L"Z", 1, 0);
             g.add(L"X", 1, 1);
             g.add(L"S", 0, 2);
             // The second output is connected first, to show that the order of the pins decides
             // and not that of connecting. The walk goes down through X to Z before it turns to
             // Out1.
             g.link(g[L"S"], 1, g[L"Y"], 0);
             g.link(g[L"S"], 0, g[L"X"], 0);
             g.link(g[L"X"], 0, g[L"Z"], 0);
             return tConnections{"S.Out0>X.In0", "X.Out0>Z.In0", "S.Out1>Y.In0"};
         }},
        {"merge: what is below it once per source",
         [](CJunctionGraph& g) {
             g.add(L"T", 1, 0);
             g.add(L"M", 2, 1);
             g.add(L"S2", 0, 1);
             g.add(L"S1", 0, 1);
             g.link(g[L"S1"], 0, g[L"M"], 0);
             g.link(g[L"S2"], 0, g[L"M"], 1);
             g.link(g[L"M"], 0, g[L"T"], 0);
             // Three connections give four lines: M is entered once from S1 and once from S2, and
             // the way down to T is written both times.
             return tConnections{"S1.Out0>M.In0", "M.Out0>T.In0", "S2.Out0>M.In1", "M.Out0>T.In0"};
         }},
        {"diamond: what is below it once per path",
         [](CJunctionGraph& g) {
             g.add(L"T", 1, 0);
             g.add(L"M", 2, 1);
             g.add(L"L", 1, 1);
             g.add(L"R", 1, 1);
             g.add(L"S", 0, 2);
             g.link(g[L"S"], 0, g[L"L"], 0);
             g.link(g[L"S"], 1, g[L"R"], 0);
             g.link(g[L"L"], 0, g[L"M"], 0);
             g.link(g[L"R"], 0, g[L"M"], 1);
             g.link(g[L"M"], 0, g[L"T"], 0);
             // Five connections give six lines, since S reaches M through L and through R and each
             // path is written down to T.
             return tConnections{"S.Out0>L.In0", "L.Out0>M.In0", "M.Out0>T.In0",
                                 "S.Out1>R.In0", "R.Out0>M.In1", "M.Out0>T.In0"};
         }},
        {"cycle: the connection back is written and not followed",
         [](CJunctionGraph& g) {
             g.add(L"B", 1, 1);
             g.add(L"A", 1, 1);
             g.add(L"C", 1, 1);
             g.link(g[L"A"], 0, g[L"B"], 0);
             g.link(g[L"B"], 0, g[L"C"], 0);
             g.link(g[L"C"], 0, g[L"A"], 0);
             // Every filter here has something upstream, so there is no source to begin at, and
             // the dump must still not come out empty. When C leads back to A, which is on the
             // current path, the line is written and A is not entered again.
             return tConnections{"A.Out0>B.In0", "B.Out0>C.In0", "C.Out0>A.In0"};
         }},
        {"cycle entered from a source: the walk goes on past the connection back",
         [](CJunctionGraph& g) {
             g.add(L"B", 1, 2);
             g.add(L"A", 2, 1);
             g.add(L"S", 0, 1);
             g.add(L"E", 1, 0);
             g.link(g[L"S"], 0, g[L"A"], 0);
             g.link(g[L"A"], 0, g[L"B"], 0);
             g.link(g[L"B"], 0, g[L"A"], 1);
             g.link(g[L"B"], 1, g[L"E"], 0);
             // After the line back to A, the walk must still take B's second output; ending the
             // whole walk at the repeat would lose E.
             return tConnections{"S.Out0>A.In0", "A.Out0>B.In0", "B.Out0>A.In1", "B.Out1>E.In0"};
         }},
        {"unconnected pins and a lone filter",
         [](CJunctionGraph& g) {
             g.add(L"Lone", 1, 1);
             g.add(L"C", 2, 2);
             g.add(L"B", 2, 2);
             g.add(L"A", 1, 3);
             // Only the middle output of A is connected, so the walk has to pass over an
             // unconnected pin on either side of it. Lone adds no connection at all.
             g.link(g[L"A"], 1, g[L"B"], 1);
             g.link(g[L"B"], 1, g[L"C"], 1);
             return tConnections{"A.Out1>B.In1", "B.Out1>C.In1"};
         }},
        {"an output that is listed while the walk is below the one before it",
         [](CJunctionGraph& g) {
             g.add(L"Y", 1, 0);
             g.add(L"X", 1, 0);
             g.add(L"S", 0, 2);
             g.link(g[L"S"], 0, g[L"X"], 0);
             g.link(g[L"S"], 1, g[L"Y"], 0);
             CJunction& source = g[L"S"];
             // Hidden after it was connected, so the connection exists while the pin list of S
             // shows only Out0.
             source.output(1).listed = false;
             // Fires when the dump asks X's input for its ID, which is after the walk has left S
             // through Out0. Out1 is found only if the pins of S are looked up again on the way
             // back. The capture refers to the filter itself, so it remains valid after this
             // function returns.
             g[L"X"].input(0).onQueryId = [&source] { source.output(1).listed = true; };
             return tConnections{"S.Out0>X.In0", "S.Out1>Y.In0"};
         }},
    };
    for (const auto& [shape, build] : shapes) {
        SCOPED_TRACE(shape);
        CJunctionGraph junctions;
        const tConnections expected = build(junctions);
        // Drops whatever building the shape has logged.
        takeLog();
        junctions.graph->dumpToLog();
        EXPECT_EQ(dumpedConnections(takeLog()), expected);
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
    // The order of the filters is up to the manager, so the expected lines are made by reading the
    // same list and not written out by hand.
    for (uint32_t i = 0; graph->getGraphFilter(i, filter.put()) == S_OK; ++i) {
        FILTER_INFO info;
        CLSID clsid;
        filter->QueryFilterInfo(&info);
        filter->GetClassID(&clsid);
        // QueryFilterInfo hands out a counted reference to the graph; adopting it releases it at
        // once.
        adopt(info.pGraph);
        expected += concat(L"<Filter id=\"", info.achName, L"\" clsid =\"", clsid, L"\" />\n");
    }
    // The lone filter appears among the filters above but has no line here. The Null Renderer was
    // not named by the test: it comes with the grabber sink.
    expected += L"<connect direct=\"yes\" src=\"Rig Camera\" srcpin=\"Capture\" dest=\"MediaSampleGrabber\" "
                L"destpin=\"Input\" />\n"
                L"<connect direct=\"yes\" src=\"MediaSampleGrabber\" srcpin=\"Output\" dest=\"Null "
                L"Renderer\" destpin=\"In\" />\n"
                L"</Graph>\n";
    graph->dumpToLog();
    EXPECT_EQ(takeLog(), wstringToUtf8(expected));
}

// The walk keeps its path on the heap: a long line does not exhaust the stack of the thread that dumps it,
// here the test's main thread with the default stack.
TEST_F(Graph, ALineOfSixThousandFiltersIsDumpedWhole) {
    constexpr size_t kLength = 6000;
    CJunctionGraph junctions;
    std::vector<std::string> expected;
    CJunction* previous = nullptr;
    for (size_t i = 0; i < kLength; ++i) {
        // The first filter has no input and the last no output, which makes F0 the only source and
        // gives 5,999 connections in a single path.
        CJunction& filter =
            junctions.add(L"F" + std::to_wstring(i), i == 0 ? 0 : 1, i + 1 == kLength ? 0 : 1);
        if (previous) {
            junctions.link(*previous, 0, filter, 0);
            expected.push_back("F" + std::to_string(i - 1) + ".Out0>F" + std::to_string(i) + ".In0");
        }
        previous = &filter;
    }
    takeLog();
    junctions.graph->dumpToLog();
    EXPECT_EQ(dumpedConnections(takeLog()), expected);
}

}  // namespace
