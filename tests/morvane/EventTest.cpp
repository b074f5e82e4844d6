#include <algorithm>
#include <functional>
#include <future>

#include "tests/morvane/LibraryCopy.h"
#include "tests/support/ImportFaults.h"
#include "tests/support/LibraryTest.h"
#include "tests/support/Observers.h"
#include "win32/Apartment.h"
#include "win32/Event.h"

using namespace vnbase;
using namespace rig;
using namespace std::chrono_literals;

namespace {

using Events = CLibraryTest;
using tGraph = tComPtr<IDShowFilterGraph>;
using tCodes = std::vector<long>;

tComPtr<IMediaEventSink> queueOf(const tGraph& graph) {
    return adopt(static_cast<IMediaEventSink*>(graph->queryGraphInterface(IID_IMediaEventSink)));
}

void post(const tGraph& graph, long code) {
    queueOf(graph)->Notify(code, 0, 0);
}

// Also shows that every earlier event of the graph has been delivered.
bool getsItsEvents(const tGraph& graph) {
    const auto sink = makeObject<CEventCollector>();
    graph->addEventSink(sink.get());
    post(graph, EC_USER + 99);
    tCodes codes;
    do {
        codes = sink->codes.take(1);
    } while (!codes.empty() && codes.back() != EC_USER + 99);
    graph->removeEventSink(sink.get());
    return !codes.empty();
}

TEST_F(Events, OneThreadRunsFromTheFirstGraphToTheLast) {
    auto first = createGraph();
    auto second = createGraph();
    first.releaseInterface();
    EXPECT_TRUE(getsItsEvents(second));
    EXPECT_EQ(takeLog(), " CMediaEvent Thread started\n");
    second.releaseInterface();
    EXPECT_EQ(takeLog(), " CMediaEvent Thread ended\n");
}

TEST_F(Events, ASinkIsCalledOncePerRegistrationAndAThrowCostsOnlyThatEvent) {
    const auto graph = createGraph();
    const auto thrower = makeObject<CEventCollector>();
    const auto twice = makeObject<CEventCollector>();
    thrower->onEvent = [](long code) { return code == EC_USER + 1 ? throw 1 : void(); };
    for (const auto& sink : {thrower, twice, twice}) {
        graph->addEventSink(sink.get());
    }
    post(graph, EC_USER + 1);
    post(graph, EC_USER + 2);
    EXPECT_EQ(twice->codes.take(2), (tCodes{EC_USER + 2, EC_USER + 2}));

    graph->removeEventSink(twice.get());
    ASSERT_TRUE(getsItsEvents(graph));
    EXPECT_EQ(twice->codes.take(), tCodes{EC_USER + 99});
}

TEST_F(Events, ASinkMayChangeTheSinksFromInsideItsCall) {
    const auto graph = createGraph();
    const auto dropped = makeObject<CEventCollector>();
    const auto added = makeObject<CEventCollector>();
    auto meddler = makeObject<CEventCollector>();
    meddler->onEvent = [&, self = meddler.get()](long) {
        graph->removeEventSink(self);
        graph->removeEventSink(dropped.get());
        graph->addEventSink(added.get());
    };
    graph->addEventSink(meddler.get());
    graph->addEventSink(dropped.get());
    meddler.releaseInterface();

    post(graph, EC_USER + 1);
    post(graph, EC_USER + 2);
    EXPECT_EQ(added->codes.take(1), tCodes{EC_USER + 2});
    EXPECT_TRUE(dropped->codes.take().empty());
}

TEST_F(Events, ASinkMayReleaseItsOwnGraphEvenTheLast) {
    for (const bool isLast : {false, true}) {
        const tGraph other = isLast ? nullptr : createGraph();
        tGraph graph = createGraph();
        const auto sink = makeObject<CEventCollector>();
        tHandle eventThread;
        sink->onEvent = [&](long) {
            eventThread.reset(OpenThread(SYNCHRONIZE, FALSE, GetCurrentThreadId()));
            graph.releaseInterface();
        };
        graph->addEventSink(sink.get());
        const auto queue = queueOf(graph);
        queue->Notify(EC_USER + 1, 0, 0);
        queue->Notify(EC_USER + 2, 0, 0);

        EXPECT_EQ(sink->codes.take(1), tCodes{EC_USER + 1});
        EXPECT_TRUE(getsItsEvents(isLast ? createGraph() : other));
        EXPECT_EQ(WaitForSingleObject(eventThread.get(), isLast ? 10'000 : 0),
                  isLast ? WAIT_OBJECT_0 : WAIT_TIMEOUT);
        EXPECT_TRUE(sink->codes.take().empty());
    }
}

TEST_F(Events, TheShutDownWaitsForAThreadThatASinkHasStopped) {
    tGraph graph = createGraph();
    const auto sink = makeObject<CEventCollector>();
    std::promise<void> released;
    std::promise<void> shutDown;
    std::future_status duringCall{};
    sink->onEvent = [&](long) {
        graph.releaseInterface();
        released.set_value();
        duringCall = shutDown.get_future().wait_for(200ms);
    };
    graph->addEventSink(sink.get());
    post(graph, EC_USER);
    ASSERT_EQ(released.get_future().wait_for(10s), std::future_status::ready);

    hvn_morvane::ShutDownMorvane();
    shutDown.set_value();
    EXPECT_EQ(sink->codes.take(1).size(), 1U);
    EXPECT_EQ(duringCall, std::future_status::timeout);
    hvn_morvane::InitMorvane();
}

// Removes the sink on another thread while it is in its call, after `first`: the removal must not return
// before the call has ended.
void expectTheRemovalToWaitForTheCall(const tGraph& graph, CEventCollector& sink,
                                      const std::function<void()>& first = {}) {
    std::future<void> removal;
    std::future_status duringCall{};
    sink.onEvent = [&](long) {
        if (first) {
            first();
        }
        removal = std::async(std::launch::async, [&] { graph->removeEventSink(&sink); });
        duringCall = removal.wait_for(200ms);
    };
    graph->addEventSink(&sink);
    post(graph, EC_USER);
    ASSERT_EQ(sink.codes.take(1).size(), 1U);
    EXPECT_EQ(duringCall, std::future_status::timeout);
    EXPECT_EQ(removal.wait_for(10s), std::future_status::ready);
    sink.onEvent = nullptr;
}

TEST_F(Events, RemovingASinkWaitsForItsCallToEnd) {
    const auto graph = createGraph();
    const auto sink = makeObject<CEventCollector>();
    expectTheRemovalToWaitForTheCall(graph, *sink);
}

TEST_F(Events, TheSixtyThirdGraphIsRefusedAndTheOthersGoOn) {
    std::vector<tGraph> graphs(62);
    std::ranges::generate(graphs, createGraph);
    EXPECT_EQ(raisedBy(createGraph), "70001 FilterGraph:221 The filter graph could not be created, because "
                                     "at most 62 can exist at one time.");
    EXPECT_TRUE(std::ranges::all_of(graphs, getsItsEvents));
    graphs.pop_back();
    EXPECT_TRUE(getsItsEvents(createGraph()));
}

// The graph that has to start the thread throws what the system could not give for it, and is not made.
TEST_F(Events, AGraphWhoseThreadCannotBeSetUpThrowsAndTheNextOneStartsIt) {
    const struct {
        const char* function;
        size_t call;
        const char* thrown;
    } cases[] = {
        {"CreateEventA", 0, "int -1"},
        {"CreateEventA", 1, "int -1"},
        {"CreateMutexA", 0, "int -1"},
        {"_beginthreadex", 0, "text Thread could not be started"},
    };
    for (const auto& [function, call, thrown] : cases) {
        SCOPED_TRACE(function);
        std::string caught = "nothing";
        {
            CImportFaults faults({function});
            faults.fail(call);
            try {
                (void)createGraph();
            } catch (int value) {
                caught = "int " + std::to_string(value);
            } catch (const char* text) {
                caught = std::string("text ") + text;
            } catch (...) {
                caught = "another kind";
            }
            EXPECT_EQ(faults.struck(), 1U);
        }
        EXPECT_EQ(caught, thrown);
        EXPECT_EQ(takeLog(), "");
        EXPECT_TRUE(getsItsEvents(createGraph()));
        EXPECT_EQ(takeLog(), " CMediaEvent Thread started\n CMediaEvent Thread ended\n");
    }
}

TEST_F(Events, FailedWaitsNeitherEndTheThreadNorStandForAGraph) {
    tGraph first = createGraph();
    tGraph second = createGraph();
    const auto sink = makeObject<CEventCollector>();
    first->addEventSink(sink.get());
    takeLog();
    // The thread's own wait, and a wait it might pause with.
    CImportFaults faults({"WaitForMultipleObjects", "WaitForSingleObject"});
    for (const size_t run : {1, 2, 5}) {
        faults.fail(0, run);
        // The delivery ends in the wait that fails.
        post(first, EC_USER + 1);
        ASSERT_EQ(sink->codes.take(1), tCodes{EC_USER + 1}) << run;

        EXPECT_TRUE(getsItsEvents(first)) << run;
        EXPECT_TRUE(getsItsEvents(second)) << run;
        EXPECT_TRUE(getsItsEvents(createGraph())) << run;
        EXPECT_EQ(faults.struck(), run);
        EXPECT_EQ(takeLog(), framedEntry("MediaEvent", 118,
                                         "Waiting for the graphs' events failed; it is tried again until it "
                                         "works. Due to : Error: 0x80070006\n"))
            << run;
        sink->codes.take();
    }

    // Waits that keep failing do not keep the thread from its end. The thread may be in a wait that began
    // before they fail, or not yet: events are posted until it has come to the waits that fail.
    post(first, EC_USER + 1);
    ASSERT_EQ(sink->codes.take(1), tCodes{EC_USER + 1});
    faults.fail(0, 1'000);
    std::string log;
    for (int posted = 0; log.find("events failed") == log.npos && posted < 1'000; ++posted) {
        post(first, EC_USER + 2);
        Sleep(10);
        log += takeLog();
    }
    first.releaseInterface();
    second.releaseInterface();
    log += takeLog();
    EXPECT_TRUE(contains(log, "works. Due to : Error: 0x80070006\n\n---------------------------\n"
                              " CMediaEvent Thread ended\n"));
}

TEST_F(Events, AGraphWhoseEventsCannotBeSetUpIsNotMade) {
    const std::string noCopy =
        "70001 FilterGraph:222 The filter graph could not be created, because its events "
        "could not be set up. Due to : Error: 0x80070008";
    const std::string noLock =
        "70001 FilterGraph:223 The filter graph could not be created, because its events "
        "could not be set up. Due to : Error: 0x80070006";
    const struct {
        const char* function;
        size_t run;
        const std::string& raised;
    } cases[] = {{"DuplicateHandle", 1, noCopy}, {"MsgWaitForMultipleObjects", 1'000, noLock}};
    for (const auto& [function, run, raised] : cases) {
        for (const bool isFirst : {true, false}) {
            const tGraph other = isFirst ? nullptr : createGraph();
            {
                CImportFaults faults({function});
                faults.fail(0, run);
                EXPECT_EQ(raisedBy(createGraph), raised) << function << isFirst;
            }
            EXPECT_TRUE(getsItsEvents(createGraph())) << function << isFirst;
            if (other) {
                EXPECT_TRUE(getsItsEvents(other)) << function;
            }
        }
    }
}

TEST_F(Events, ASinkIsAddedAndRemovedUnderTheLockOrNotAtAll) {
    const auto graph = createGraph();
    const auto sink = makeObject<CEventCollector>();
    CImportFaults faults({"MsgWaitForMultipleObjects"});

    // One failed wait: the removal still waits for the sink's call to end.
    expectTheRemovalToWaitForTheCall(graph, *sink, [&] { faults.fail(0); });
    EXPECT_EQ(faults.struck(), 1U);

    // Waits that keep failing: both calls raise, and leave the sinks as they were.
    const auto kept = makeObject<CEventCollector>();
    const auto refused = makeObject<CEventCollector>();
    faults.fail(CImportFaults::kNever);
    graph->addEventSink(kept.get());
    const std::string cause = ". Due to : Error: 0x80070006";
    faults.fail(0, 1'000);
    EXPECT_EQ(raisedBy([&] { graph->addEventSink(refused.get()); }),
              "70001 FilterGraph:223 The event sink could not be added to the graph" + cause);
    EXPECT_EQ(raisedBy([&] { graph->removeEventSink(kept.get()); }),
              "70001 FilterGraph:223 The event sink could not be removed from the graph" + cause);
    faults.fail(CImportFaults::kNever);
    EXPECT_TRUE(getsItsEvents(graph));
    EXPECT_EQ(kept->codes.take(1), tCodes{EC_USER + 99});
    EXPECT_TRUE(refused->codes.take().empty());
    graph->removeEventSink(kept.get());
}

// One failed wait, or two in a row, anywhere in a graph's life: each is waited through and costs nothing. The
// library is started in each try, since the try's process shares the scratch folder with this one.
using EventFaults = CIsolatedTest;

TEST_F(EventFaults, AFewFailedWaitsAnywhereCostNothing) {
    child_tries::sweep([](size_t number) {
        hvn_morvane::InitMorvane();
        size_t struck = 0;
        {
            CImportFaults faults(CImportFaults::kWaits);
            faults.fail(number / 2, 1 + number % 2);
            tGraph first = createGraph();
            tGraph second = createGraph();
            EXPECT_TRUE(getsItsEvents(first));
            second.releaseInterface();
            EXPECT_TRUE(getsItsEvents(first));
            first.releaseInterface();
            EXPECT_TRUE(getsItsEvents(createGraph()));
            struck = faults.struck();
        }
        hvn_morvane::ShutDownMorvane();
        return struck;
    });
}

// Whichever allocation fails on the event thread, every sink gets every event once and in order. Only that
// thread calls the library meanwhile: the test raises the events through the graph manager, and a sink makes
// a graph, adds a sink and drops the graph from inside its calls, each of which may fail for lack of memory.
TEST_F(EventFaults, AnAllocationThatFailsOnTheEventThreadCostsNoEvent) {
    child_tries::sweep([](size_t number) {
        hvn_morvane::InitMorvane();
        size_t struck = 0;
        {
            const tGraph graph = createGraph();
            const auto queue = queueOf(graph);
            const auto meddler = makeObject<CEventCollector>();
            const auto plain = makeObject<CEventCollector>();
            const auto late = makeObject<CEventCollector>();
            tGraph made;
            bool lateAdded = false;
            meddler->onEvent = [&](long code) {
                try {
                    if (code == EC_USER + 1) {
                        made = createGraph();
                    } else if (code == EC_USER + 2) {
                        made.releaseInterface();
                        graph->addEventSink(late.get());
                        lateAdded = true;
                    }
                } catch (...) {
                    // The sink's own call failed; the delivery goes on.
                }
            };
            for (const auto& sink : {meddler, plain, plain}) {
                graph->addEventSink(sink.get());
            }
            // The thread waits for this graph already, and has nothing left to do.
            EXPECT_TRUE(getsItsEvents(graph));
            meddler->codes.take();
            plain->codes.take();

            tCodes heard;
            {
                CImportFaults faults(CImportFaults::kAllocations);
                faults.fail(number);
                for (const long code : {EC_USER + 1, EC_USER + 2, EC_USER + 3}) {
                    queue->Notify(code, 0, 0);
                    std::ranges::copy(plain->codes.take(2), std::back_inserter(heard));
                }
                struck = faults.struck();
            }
            EXPECT_EQ(meddler->codes.take(), (tCodes{EC_USER + 1, EC_USER + 2, EC_USER + 3})) << number;
            EXPECT_EQ(heard,
                      (tCodes{EC_USER + 1, EC_USER + 1, EC_USER + 2, EC_USER + 2, EC_USER + 3, EC_USER + 3}))
                << number;
            EXPECT_EQ(late->codes.take(lateAdded ? 1 : 0), lateAdded ? tCodes{EC_USER + 3} : tCodes{})
                << number;
            meddler->onEvent = nullptr;
            graph->removeEventSink(late.get());
            EXPECT_TRUE(getsItsEvents(graph)) << number;
            EXPECT_TRUE(getsItsEvents(createGraph())) << number;
        }
        hvn_morvane::ShutDownMorvane();
        return struck;
    });
}

// While the list is unchanged, nothing that the thread does for an event costs an allocation: not the
// wake-up, not the delivery, whatever the number of sinks and graphs.
TEST_F(Events, NeitherADeliveryNorAWakeUpAllocates) {
    const tGraph first = createGraph();
    const tGraph second = createGraph();
    std::vector<tComPtr<CEventCollector>> sinks(20);
    std::ranges::generate(sinks, makeObject<CEventCollector>);
    for (const auto& sink : sinks) {
        first->addEventSink(sink.get());
    }
    first->addEventSink(sinks.front().get());
    ASSERT_TRUE(getsItsEvents(first));
    ASSERT_TRUE(getsItsEvents(second));
    for (const auto& sink : sinks) {
        sink->codes.take();
    }
    const auto firstQueue = queueOf(first);
    const auto secondQueue = queueOf(second);

    CImportFaults faults(CImportFaults::kAllocations);
    // Counts without failing.
    faults.fail(1'000'000'000);
    for (long code = EC_USER; code < EC_USER + 50; ++code) {
        firstQueue->Notify(code, 0, 0);
        // Nobody listens to this one.
        secondQueue->Notify(code, 0, 0);
        ASSERT_EQ(sinks.front()->codes.take(2), (tCodes{code, code}));
        ASSERT_EQ(sinks.back()->codes.take(1), tCodes{code});
    }
    EXPECT_EQ(faults.calls(), 0U);
    faults.fail(CImportFaults::kNever);
    for (const auto& sink : sinks) {
        first->removeEventSink(sink.get());
    }
    first->removeEventSink(sinks.front().get());
}

// A sink makes a graph, and from then on memory lacks: the thread can't set up its wait for the new graph. It
// pauses without holding the lists, says so once, and goes on once memory is back.
TEST_F(Events, AWaitThatCannotBeSetUpPausesTheThreadUntilMemoryIsBack) {
    const tGraph graph = createGraph();
    const auto queue = queueOf(graph);
    const auto sink = makeObject<CEventCollector>();
    const auto spare = makeObject<CEventCollector>();
    graph->addEventSink(sink.get());
    graph->addEventSink(spare.get());
    ASSERT_TRUE(getsItsEvents(graph));
    sink->codes.take();
    takeLog();

    CImportFaults faults(CImportFaults::kAllocations);
    tGraph made;
    sink->onEvent = [&](long code) {
        if (code == EC_USER + 1) {
            made = createGraph();
            faults.fail(0, 1'000'000);
        }
    };
    queue->Notify(EC_USER + 1, 0, 0);
    ASSERT_EQ(sink->codes.take(1), tCodes{EC_USER + 1});
    // Several tries fail in a row.
    for (const auto deadline = std::chrono::steady_clock::now() + 10s;
         faults.struck() < 3 && std::chrono::steady_clock::now() < deadline;) {
        Sleep(10);
    }
    ASSERT_GE(faults.struck(), 3U);
    // Neither a removal nor the last release of a graph needs memory, nor waits for it.
    queue->Notify(EC_USER + 2, 0, 0);
    graph->removeEventSink(spare.get());
    faults.fail(CImportFaults::kNever);

    EXPECT_EQ(sink->codes.take(1), tCodes{EC_USER + 2});
    EXPECT_TRUE(getsItsEvents(made));
    EXPECT_TRUE(getsItsEvents(graph));
    EXPECT_EQ(takeLog(), framedEntry("MediaEvent", 119,
                                     "The wait for the graphs' events could not be set up, for lack of "
                                     "memory; it is tried again until it works.\n"));
    sink->onEvent = nullptr;
    graph->removeEventSink(sink.get());
}

// The process-wide lock of the event thread is made by the first graph after the library loaded, and not by
// the library's start or shut-down. A graph that gets none of the thread's locks is not made, and the next
// one tries again. Each case loads a copy of its own.
TEST_F(EventFaults, TheFirstGraphMakesTheEventLocksAndOneThatGetsNoneIsNotMade) {
    for (const size_t call : {0, 1}) {
        SCOPED_TRACE(call);
        const sLibraryCopy library(scratch, "Morvane" + std::to_string(call) + ".dll");
        const auto makeGraph = [&] {
            return library.create<IDShowFilterGraph>(CATEGORY_InProcessObject, CLSID_DShowFilterGraph);
        };
        std::string caught = "nothing";
        {
            CImportFaults faults({"CreateMutexA"}, library.module.get());
            faults.fail(0, 1'000);
            library.init();
            library.shutDown();
            EXPECT_EQ(faults.calls(), 0U);

            library.init();
            faults.fail(call);
            try {
                (void)makeGraph();
            } catch (int value) {
                caught = "int " + std::to_string(value);
            } catch (...) {
                caught = "another kind";
            }
            EXPECT_EQ(faults.struck(), 1U);
        }
        EXPECT_EQ(caught, "int -1");
        EXPECT_TRUE(getsItsEvents(makeGraph()));
        library.shutDown();
        EXPECT_TRUE(contains(takeLog(), " CMediaEvent Thread started\n CMediaEvent Thread ended\n"));
    }
}

TEST_F(Events, EveryGraphGetsItsEventsHoweverCreationAndDestructionInterleave) {
    // The sinks make and drop graphs too, which takes the registry's locks in the other order.
    const auto churn = [] {
        const CApartment apartment;
        const auto busy = makeObject<CEventCollector>();
        busy->onEvent = [](long) { createGraph(); };
        for (int round = 0; round < 100; ++round) {
            const auto graph = createGraph();
            if (round % 4 == 0) {
                graph->addEventSink(busy.get());
            }
            if (!getsItsEvents(graph)) {
                return false;
            }
        }
        return true;
    };
    auto other = std::async(std::launch::async, churn);
    EXPECT_TRUE(churn());
    EXPECT_TRUE(other.get());
}

// A sink drops the last reference of a graph with a video renderer, whose window belongs to the thread that
// built the graph; that thread goes on at once with the library.
TEST_F(Events, AWindowThreadGoesOnWhileTheEventThreadReleasesItsRenderer) {
    const CCamera camera;
    const std::pair<const char*, std::function<void()>> nextSteps[] = {
        {"creating a graph", [] { createGraph(); }},
        {"shutting down",
         [] {
             hvn_morvane::ShutDownMorvane();
             hvn_morvane::InitMorvane();
         }},
    };
    for (const auto& [step, nextStep] : nextSteps) {
        win32_utils::CEvent released(true, false);
        auto windowThread = std::async(std::launch::async, [&] {
            const CApartment apartment;
            const tOwned<HWND, DestroyWindow> owner(CreateWindowExW(0, L"STATIC", L"The caller's window",
                                                                    WS_OVERLAPPEDWINDOW, 0, 0, 320, 240,
                                                                    nullptr, nullptr, nullptr, nullptr));
            tGraph graph = createGraph();
            {
                const auto sink = create(CATEGORY_VideoRendererSinkType, GUID_NULL);
                queryInterface<IDShowVideoRenderer>(sink)->setOwnerWindow(owner.get());
                if (!buildLine(*graph, {openCamera(), sink})) {
                    return false;
                }
            }
            const auto releaser = makeObject<CEventCollector>();
            releaser->onEvent = [&](long) {
                graph.releaseInterface();
                released.set();
            };
            graph->addEventSink(releaser.get());
            graph->start();
            post(graph, EC_USER);
            // Busy elsewhere meanwhile, as an interface thread may be.
            if (WaitForSingleObject(released.handle(), 10'000) != WAIT_OBJECT_0) {
                return false;
            }
            nextStep();
            return true;
        });
        if (windowThread.wait_for(20s) != std::future_status::ready) {
            std::fprintf(stderr, "The window thread hangs after %s.\n", step);
            std::fflush(stderr);
            std::_Exit(1);
        }
        EXPECT_TRUE(windowThread.get()) << step;
    }
}

}  // namespace
