#include "rig/AviStandIns.h"
#include "rig/Crossbar.h"
#include "tests/support/LibraryTest.h"
#include "vnbase/filter/DShowFilter.h"
#include "win32/MissingDeclarations.h"

using namespace vnbase;
using namespace rig;

namespace {

// Notes whether its sink has started to build itself.
class CBuildWatcher final : public CImplements<CIdleGrabberClient, ICBHandler> {
public:
    bool reserved(void*, void*, void*) override { return true; }
    void onBuild(IDShowFilter*) override { built = true; }
    void onConnecting(IDShowFilter*) override {}
    void onConnected(IDShowFilter*, AM_MEDIA_TYPE*) override {}
    void onDisconnecting(IDShowFilter*) override {}
    void onDisconnected(IDShowFilter*) override {}

    bool built = false;
};

// A member of the test's own, which counts how often it is added.
class CCountedMember final : public CDShowFilter {
public:
    CCountedMember() : CDShowFilter(CLSID_NullRenderer) {}

    void addToGraph(IDShowFilterGraph* graph) override {
        ++adds;
        CDShowFilter::addToGraph(graph);
    }

    int adds = 0;
};

class NullGraph;

struct sCase {
    const char* name;
    tFilter (*make)(NullGraph&);
    // Whether the filter shows that it built, changed and told nothing; null when it has nothing to show.
    bool (*untouched)(NullGraph&, const tFilter&) = nullptr;
};

void PrintTo(const sCase& c, std::ostream* stream) {
    *stream << c.name;
}

class NullGraph : public CLibraryTest, public testing::WithParamInterface<sCase> {
public:
    static bool isEmpty(const tFilter& sink) { return queryInterface<IDynamicChain>(sink)->isEmpty(); }
    std::wstring recording() const { return scratch / "null.avi"; }

    void TearDown() override {
        watcher.releaseInterface();
        member.releaseInterface();
        CLibraryTest::TearDown();
    }

    CCrossbar crossbar{{guid("{11111111-2222-3333-4444-555555555555}"), 0, 0}};
    CCamera camera;
    const CAviStandIns standIns;
    tComPtr<CBuildWatcher> watcher = makeObject<CBuildWatcher>();
    tComPtr<CCountedMember> member = makeObject<CCountedMember>();
};

const sCase kCases[] = {
    {"Wrapper",
     [](NullGraph&) -> tFilter { return create(CATEGORY_DShowFilterByCLSID, CLSID_NullRenderer); }},
    {"CaptureDevice",
     [](NullGraph& test) {
         test.camera.inputMedium = test.crossbar.medium;
         return openCamera();
     },
     [](NullGraph&, const tFilter& device) {
         const auto crossbar = queryInterface<IDShowFilter>(innerInterface<IDShowCrossbar>(device));
         return crossbar && !crossbar->isInGraph();
     }},
    {"Gate",
     [](NullGraph&) {
         const auto client = makeObject<CIdleGrabberClient>();
         return createGate(client.get());
     },
     [](NullGraph&, const tFilter& gate) {
         tComPtr<IMediaSampleGrabberCB> installed;
         innerInterface<IMediaSampleGrabber>(gate)->GetCallback(installed.put());
         return !installed;
     }},
    {"GrabberSink",
     [](NullGraph& test) {
         const auto sink = createGrabberSink(test.watcher.get());
         queryInterface<IDynamicChain>(sink)->pushFront(test.member.get());
         return sink;
     },
     [](NullGraph& test, const tFilter&) { return !test.watcher->built && test.member->adds == 0; }},
    {"AviSink", [](NullGraph& test) { return createAviSink(test.recording()); },
     [](NullGraph&, const tFilter& sink) { return NullGraph::isEmpty(sink); }},
    {"RendererSink", [](NullGraph&) -> tFilter { return create(CATEGORY_VideoRendererSinkType, GUID_NULL); },
     [](NullGraph&, const tFilter& sink) { return NullGraph::isEmpty(sink); }},
    {"AviWriterChain",
     [](NullGraph&) -> tFilter { return create(CATEGORY_SinkHelper, CLSID_AviFileWriter); }},
};

// A filter given no graph stays as it was, and a real graph takes it afterwards as ever.
TEST_P(NullGraph, AddingToNoGraphDoesNothing) {
    const auto filter = GetParam().make(*this);
    ASSERT_TRUE(filter);
    EXPECT_EQ(raisedBy([&] { filter->addToGraph(nullptr); }), "");
    EXPECT_FALSE(filter->isInGraph());
    EXPECT_FALSE(adopt(filter->getFilterGraph()));
    EXPECT_TRUE(!GetParam().untouched || GetParam().untouched(*this, filter));

    const auto graph = createGraph();
    EXPECT_EQ(graph->attachFilter(filter.get()), S_OK);
    EXPECT_TRUE(filter->isInGraph());
    graph->detachFilter(filter.get());
}

INSTANTIATE_TEST_SUITE_P(, NullGraph, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<sCase>& info) { return info.param.name; });

}  // namespace
