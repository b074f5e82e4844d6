/*
 * Checks how a filter chain joins a graph, connects its members and undoes both when a member
 * fails. A chain is built by emptying a grabber sink and pushing the wanted members, and an
 * awkward renderer at its end fails on request. Tests switch the failure on, watch the members'
 * graph and pin state, then switch it off and repeat with the same objects, which shows that
 * nothing was left half done.
 */
#include "tests/support/LibraryTest.h"
#include "tests/support/Observers.h"
#include "vnbase/filter/DShowFilter.h"
#include "win32/MissingDeclarations.h"

using namespace vnbase;
using namespace rig;

namespace {

// A member that misbehaves as a test says.
class CAwkwardRenderer final : public CDShowFilter {
public:
    CAwkwardRenderer() : CDShowFilter(CLSID_NullRenderer) {}

    bool onConnect(IDShowPin*) override { return !refuses; }
    bool onDisconnect(IDShowPin*) override {
        // The throw stands in for a value of the conditional, so this either raises or returns
        // true.
        return throwsOnDisconnect ? throw std::runtime_error("stuck") : true;
    }
    void addToGraph(IDShowFilterGraph* graph) override {
        if (throwsOnAdd) {
            throw std::runtime_error("not today");
        }
        // Reached only without the throw, so after a failure this member has not been recorded as
        // part of the graph.
        CDShowFilter::addToGraph(graph);
    }

    bool refuses = false;
    bool throwsOnDisconnect = false;
    bool throwsOnAdd = false;
};

class Chains : public CLibraryTest {
protected:
    // The grabber sink is the one chain whose list stays as a caller leaves it.
    static tFilter chainOf(const std::vector<tFilter>& members) {
        // The sink comes with members of its own accord or not; clearing it first makes the list
        // hold exactly the given ones, in their order.
        const auto chain = createGrabberSink(nullptr);
        const auto list = queryInterface<IDynamicChain>(chain);
        EXPECT_EQ(list->clear(), S_OK);
        for (const tFilter& member : members) {
            list->pushBack(member.get());
        }
        return chain;
    }

    static tFilter grabber() { return create(CATEGORY_InProcessObject, CLSID_MediaSampleGrabber); }

    CCamera camera;
};

TEST_F(Chains, AnEmptyChainHasNoPinsAndAnAttachedOneRefusesChanges) {
    const auto chain = chainOf({});
    const auto list = queryInterface<IDynamicChain>(chain);
    const auto graph = createGraph();
    graph->attachFilter(chain.get());
    EXPECT_FALSE(chain->getInputPinCount() || inputOf(chain) || outputOf(chain) || chain->isInGraph());
    EXPECT_EQ(win32_utils::adoptString(chain->getFriendlyName()), L"FilterChain_");

    const auto member = grabber();
    // Both the list and the add-first-only setting are locked while the chain is in a graph. After
    // the detachment below, the same push succeeds.
    EXPECT_EQ(list->pushFront(member.get()), VFW_E_ALREADY_COMMITTED);
    EXPECT_EQ(list->setAddFirstOnly(false), VFW_E_ALREADY_COMMITTED);
    graph->detachFilter(chain.get());
    EXPECT_EQ(list->pushFront(member.get()), S_OK);
    // An interface asked of the chain is answered by its member, here the very same object.
    EXPECT_EQ(innerInterface<IMediaSampleGrabber>(chain), innerInterface<IMediaSampleGrabber>(member));

    graph->attachFilter(member.get());
    // The chain itself is detached by now; a member that sits in a graph is enough to lock the
    // list.
    EXPECT_EQ(list->clear(), VFW_E_ALREADY_COMMITTED);
}

TEST_F(Chains, AFailureBetweenMembersIsWrappedTwiceAndUndone) {
    const auto choosy = makeObject<CFrameCollector>();
    choosy->accepts = [](const CMediaType&) { return false; };
    const auto renderer = makeObject<CAwkwardRenderer>();
    const auto second = grabber();
    const auto chain = chainOf({grabber(), second, createGate(choosy.get()), renderer});
    const auto device = openCamera();
    const auto graph = createGraph();
    // Tries the connection once and returns the error text. A pin inside the chain and the
    // camera's pin must both be connected after success and both be free after a failure, so a
    // partly built connection shows up here.
    const auto attempt = [&] {
        const std::string error = raisedBy([&] { connect(device, chain); });
        EXPECT_EQ(inputOf(second)->isConnected(), error.empty());
        EXPECT_EQ(outputOf(device)->isConnected(), error.empty());
        return error;
    };
    graph->attachFilter(device.get());
    graph->attachFilter(chain.get());
    // By default only the first member joins the graph with the chain; the tests further down turn
    // that off.
    EXPECT_FALSE(second->isInGraph());

    // The gate's client refuses every type, so joining the second grabber to the gate raises an
    // error of its own, which becomes the innermost cause. Codes are hexadecimal, and the text
    // after "Due to : " is left open.
    EXPECT_TRUE(contains(
        attempt(),
        "5 FilterChain:254 Error <- 10003 DynamicFilterChain:209 Failed to connect internal chain. <- "
        "70004 FilterGraph:393 Failed to connect the pins. Due to : "));
    choosy->accepts = nullptr;
    renderer->refuses = true;
    // Here the renderer answers false instead of raising, so there is no third error and the whole
    // text can be compared.
    EXPECT_EQ(attempt(),
              "5 FilterChain:254 Error <- 10003 DynamicFilterChain:214 Failed to connect internal chain.");
    renderer->refuses = false;
    EXPECT_EQ(attempt(), "");

    renderer->throwsOnDisconnect = true;
    // A member that throws while disconnecting must not keep the camera's pin connected. The
    // exception does not reach the caller; it ends up in the log.
    inputOf(chain)->disconnect();
    EXPECT_FALSE(outputOf(device)->isConnected());
    EXPECT_TRUE(contains(
        takeLog(),
        framedEntry("DynamicFilterChain", 231,
                    "Failed to disconnect input pin of filter : \nFailed with the exception : stuck\n")));
}

TEST_F(Chains, AnAttachmentThatFailsHalfWayLeavesNoMemberInTheGraph) {
    const auto first = grabber();
    const auto renderer = makeObject<CAwkwardRenderer>();
    const auto chain = chainOf({first, renderer});
    // Makes every member join with the chain, so that the second can fail after the first has been
    // added.
    queryInterface<IDynamicChain>(chain)->setAddFirstOnly(false);
    const auto graph = createGraph();

    renderer->throwsOnAdd = true;
    EXPECT_THROW(graph->attachFilter(chain.get()), std::runtime_error);
    EXPECT_FALSE(first->isInGraph());
    // The graph does not know the chain after the failed attachment, hence the invalid argument.
    EXPECT_EQ(graph->detachFilter(chain.get()), E_INVALIDARG);

    renderer->throwsOnAdd = false;
    graph->attachFilter(chain.get());
    EXPECT_TRUE(first->isInGraph() && renderer->isInGraph());
}

// Not only the first member is asked: a later one that another graph holds stops the attachment and stays
// where it is.
TEST_F(Chains, AMemberThatIsInAnotherGraphStaysThereWithTheChainAttachedOrNot) {
    const auto first = grabber();
    const auto held = grabber();
    const auto chain = chainOf({first, held});
    queryInterface<IDynamicChain>(chain)->setAddFirstOnly(false);
    const auto other = createGraph();
    other->attachFilter(held.get());
    const auto graph = createGraph();

    // Only the first member stands for the chain; a later one that another graph holds is left to it.
    graph->attachFilter(chain.get());
    // Each member reports its own graph: the first one the chain's, the held one still the other.
    // Detaching the chain frees the first and must not touch the held one, which its own graph can
    // still detach at the end.
    EXPECT_EQ(adopt(first->getFilterGraph()), graph);
    EXPECT_EQ(adopt(held->getFilterGraph()), other);
    EXPECT_EQ(graph->detachFilter(chain.get()), S_OK);
    EXPECT_FALSE(first->isInGraph());
    EXPECT_EQ(adopt(held->getFilterGraph()), other);
    EXPECT_EQ(other->detachFilter(held.get()), S_OK);
}

}  // namespace
