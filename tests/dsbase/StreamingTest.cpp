/*
 * Frames from the rig's camera run through real filter graphs built from small filters derived
 * from the base classes under test. A test lines filters up in an sGraph, which connects
 * neighbours directly, then runs the graph, asks the camera for frames and compares what a tap or
 * sink recorded. Delivery happens on other threads, so the recorded frames pass through inboxes
 * that the test empties. Buffer addresses are recorded as well as contents, which shows whether a
 * filter copied a frame or passed it on.
 */
#include <algorithm>
#include <future>

#include "dsbase/TransInPlaceFilter.h"
#include "tests/support/LibraryTest.h"
#include "tests/support/Observers.h"
#include "win32/Enumerate.h"
#include "win32/Event.h"
#include "win32/MissingDeclarations.h"

using namespace rig;
using namespace std::chrono_literals;

namespace {

// The span covers the valid data, not the buffer's capacity, so the length must be set before a
// buffer is filled through it.
std::span<BYTE> bytesOf(IMediaSample& sample) {
    BYTE* data = nullptr;
    sample.GetPointer(&data);
    return {data, static_cast<size_t>(sample.GetActualDataLength())};
}

// Inverts each frame into a buffer of the same type.
class CInverter final : public CTransformFilter {
public:
    CInverter() : CTransformFilter(nullptr, GUID_NULL) {}

    HRESULT Transform(IMediaSample* in, IMediaSample* out) override {
        // Must come before the output's span is taken, since that span gets its size from this
        // length.
        out->SetActualDataLength(in->GetActualDataLength());
        std::ranges::transform(bytesOf(*in), bytesOf(*out).begin(), std::bit_not<BYTE>());
        // The frame is already written at this point. The verdict only decides whether it is
        // delivered, dropped with S_FALSE or ended by an error or exception.
        return verdict ? verdict() : S_OK;
    }
    HRESULT CheckInputType(const CMediaType*) override { return S_OK; }
    HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) override {
        return *in == *out ? S_OK : E_FAIL;
    }
    // The only type offered is the one that the input is connected with, so the input must be
    // connected before the output.
    HRESULT GetMediaType(int position, CMediaType* out) override {
        *out = *input().CurrentMediaType();
        return position == 0 ? S_OK : VFW_S_NO_MORE_ITEMS;
    }
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override {
        // With a single buffer, the next frame has to wait until downstream has released the last
        // one.
        request->cBuffers = 1;
        request->cbBuffer = output().CurrentMediaType()->lSampleSize;
        ALLOCATOR_PROPERTIES granted;
        return allocator->SetProperties(request, &granted);
    }

    std::function<HRESULT()> verdict;
};

// Keeps the frames that pass it.
class CTap final : public CTransInPlaceFilter {
public:
    explicit CTap(bool modifiesData = false) : CTransInPlaceFilter(nullptr, GUID_NULL, modifiesData) {}

    HRESULT Transform(IMediaSample* sample) override {
        frames.push(sFrame(*sample));
        return S_OK;
    }
    HRESULT CheckInputType(const CMediaType*) override { return S_OK; }

    CInbox<sFrame> frames;
};

// The end of a stream, as choosy as a test makes it.
class CSink final : public CBaseFilter {
public:
    class CPin final : public CBaseInputPin {
    public:
        explicit CPin(CSink& sink) : CBaseInputPin(sink, L"In"), sink_(sink) {}

        HRESULT CheckMediaType(const CMediaType* type) override {
            // GUID_NULL accepts any type. The field is read at each check, so a test can change
            // the sink's taste between connections or in the middle of a stream.
            return sink_.onlySubtype == GUID_NULL || type->subtype == sink_.onlySubtype ? S_OK : E_FAIL;
        }
        HRESULT GetAllocator(IMemAllocator** allocator) override {
            // The allocator is made on first request and kept, so that NotifyAllocator can tell by
            // its identity whether upstream chose it.
            if (!own_) {
                createInstance(CLSID_MemoryAllocator, own_);
            }
            *allocator = own_.share();
            return S_OK;
        }
        HRESULT NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override {
            // Refusing every other allocator leaves upstream the choice between using this one and
            // failing to connect.
            return sink_.ownAllocatorOnly && own_ != allocator
                       ? E_FAIL
                       : CBaseInputPin::NotifyAllocator(allocator, readOnly);
        }
        HRESULT BeginFlush() override {
            // The gate opens first, so that a sample held in processSample can return while the
            // flush goes on.
            sink_.gate.set();
            return CBaseInputPin::BeginFlush();
        }
        HRESULT NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return note("segment"); }
        HRESULT EndOfStream() override { return note("end"); }

    private:
        HRESULT processSample(IMediaSample* sample) override {
            // Recorded before the wait, so a test that has taken the frame knows that the
            // delivering thread is on its way into the gate. The wait is limited so that a failed
            // test cannot hang forever.
            sink_.frames.push(sFrame(*sample));
            WaitForSingleObject(sink_.gate.handle(), 30'000);
            return S_OK;
        }
        HRESULT note(const char* signal) {
            sink_.signals.push(signal);
            return S_OK;
        }

        CSink& sink_;
        tComPtr<IMemAllocator> own_;
    };

    CSink() : CBaseFilter(nullptr, GUID_NULL) {}
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int index) override { return index == 0 ? &pin : nullptr; }

    CPin pin{*this};
    GUID onlySubtype = GUID_NULL;
    bool ownAllocatorOnly = false;
    win32_utils::CEvent gate{true, true};  // while it is reset, a sample is held until the next flush
    CInbox<sFrame> frames;
    CInbox<std::string> signals;
};

// The first pin with the wanted direction, or null when the filter has none.
tComPtr<IPin> pinOf(const tComPtr<IBaseFilter>& filter, PIN_DIRECTION wanted) {
    tComPtr<IEnumPins> pins;
    filter->EnumPins(pins.put());
    for (const auto& pin : collect<IPin>(*pins)) {
        if (PIN_DIRECTION direction; SUCCEEDED(pin->QueryDirection(&direction)) && direction == wanted) {
            return pin;
        }
    }
    return nullptr;
}

// The system's graph manager with a line of filters in it.
struct sGraph {
    explicit sGraph(const std::vector<tComPtr<IBaseFilter>>& line) {
        createInstance(CLSID_FilterGraph, builder);
        control = queryInterface<IMediaControl>(builder);
        for (size_t i = 0; i < line.size(); ++i) {
            // A filter has to be in the graph before its pins can be connected. The first filter
            // has nothing before it and counts as connected, so a line of one gives S_OK.
            builder->AddFilter(line[i].get(), nullptr);
            connected = i == 0 ? S_OK : connect(line[i - 1], line[i]);
        }
    }

    HRESULT connect(const tComPtr<IBaseFilter>& from, const tComPtr<IBaseFilter>& to) {
        // A direct connection never inserts other filters, so the line stays exactly as the test
        // wrote it. The null type leaves the choice to the pins.
        return builder->ConnectDirect(pinOf(from, PINDIR_OUTPUT).get(), pinOf(to, PINDIR_INPUT).get(),
                                      nullptr);
    }

    // The first parameter of the next such event.
    std::optional<LONG_PTR> waitFor(long wanted) {
        const auto events = queryInterface<IMediaEventEx>(builder);
        long code = 0;
        // Other events are taken off the queue and dropped on the way. The search ends without a
        // result once no event comes for ten seconds.
        for (LONG_PTR first = 0, second = 0; events->GetEvent(&code, &first, &second, 10'000) == S_OK;) {
            if (code == wanted) {
                return first;
            }
        }
        return std::nullopt;
    }

    tComPtr<IGraphBuilder> builder;
    tComPtr<IMediaControl> control;
    HRESULT connected = E_FAIL;  // of the last connection
};

class Streaming : public CIsolatedTest {
protected:
    CCamera camera;
};

TEST_F(Streaming, FramesReachTheSystemsRenderersIntactThroughFlushAndRestart) {
    for (const CLSID& rendererClass : {CLSID_NullRenderer, CLSID_VideoRenderer}) {
        const auto tap = makeObject<CTap>();
        tComPtr<IBaseFilter> renderer;
        ASSERT_EQ(createInstance(rendererClass, renderer), S_OK);
        sGraph graph({camera.createFilter(), makeObject<CInverter>(), tap, renderer});
        ASSERT_EQ(graph.connected, S_OK);

        ASSERT_HRESULT_SUCCEEDED(graph.control->Run());
        EXPECT_TRUE(camera.capture(3));
        camera.flush();
        EXPECT_TRUE(camera.capture(2));
        // Frame numbers go on through a flush, so 3 frames and then 2 give 0 to 4. After a stop
        // they begin at 0 again, as the last check shows. The 0xFF is the mask that undoes the
        // inverter.
        EXPECT_TRUE(areCameraFrames(tap->frames.take(), {0, 1, 2, 3, 4}, 0xFF));

        // Flushed and stopped while frames are on their way.
        for (const bool stop : {false, true}) {
            // Far more frames than are awaited, so that some are still moving when the flush or
            // stop comes. Waiting for two at the tap makes sure that the stream is under way. The
            // flush goes first, because the stop ends the run.
            camera.request(1000);
            ASSERT_FALSE(tap->frames.take(2).empty());
            // Both arms of the conditional must have type void, hence the cast.
            stop ? void(graph.control->Stop()) : camera.flush();
            // How many more frames got through depends on timing, so they are discarded before the
            // next count.
            tap->frames.take();
        }

        ASSERT_HRESULT_SUCCEEDED(graph.control->Run());
        EXPECT_TRUE(camera.capture(2));
        camera.endStream();
        EXPECT_TRUE(graph.waitFor(EC_COMPLETE));
        EXPECT_EQ(graph.control->Stop(), S_OK);
        EXPECT_TRUE(areCameraFrames(tap->frames.take(), {0, 1}, 0xFF));
    }
}

TEST_F(Streaming, AnInPlaceFilterCopiesOnlyWhenItMust) {
    // A copy is needed only in the third row, where the filter changes the data but the buffers
    // are read-only. A filter that may write works in place in the first row, and one that only
    // looks passes read-only buffers on in the second.
    const struct {
        bool readOnly, modifies, sinkWantsOwnAllocator, copied;
    } cases[] = {
        {false, true, false, false},
        {true, false, false, false},
        {true, true, false, true},
        // Upstream is asked again, and takes the sink's allocator.
        {false, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        camera.readOnlyBuffers = c.readOnly;
        const auto before = makeObject<CTap>();
        const auto sink = makeObject<CSink>();
        sink->ownAllocatorOnly = c.sinkWantsOwnAllocator;
        const auto source = camera.createFilter();
        sGraph graph({source, before, makeObject<CTap>(c.modifies), sink});
        ASSERT_EQ(graph.connected, S_OK);

        // The second time, the source is connected after the rest, and is offered the sink's allocator.
        for (int round = 0; round < 2; ++round) {
            graph.control->Run();
            EXPECT_TRUE(camera.capture(2));
            graph.control->Stop();
            const auto frames = sink->frames.take();
            ASSERT_TRUE(areCameraFrames(frames, {0, 1}));
            // One tap sits before the filter under test and the sink after it, so different
            // addresses for the same frame mean that it was copied in between.
            EXPECT_EQ(frames[0].address != before->frames.take().at(0).address, c.copied);
            // A copy lands in a buffer that may be written, so the sink sees read-only buffers
            // only when the camera's own reach it. In the third row this gives true && !true,
            // which is false.
            EXPECT_EQ(sink->pin.IsReadOnly(), c.readOnly && !c.copied);

            // Disconnect releases one pin only, so both ends of the link are disconnected before
            // it is made again.
            graph.builder->Disconnect(pinOf(source, PINDIR_OUTPUT).get());
            graph.builder->Disconnect(&before->input());
            ASSERT_EQ(graph.connect(source, before), S_OK);
        }
    }
}

TEST_F(Streaming, InPlaceFiltersReconnectTheirInputsForTheTypeThatTheOutputNeeds) {
    const auto first = makeObject<CTap>();
    const auto second = makeObject<CTap>();
    const auto sink = makeObject<CSink>();
    // The camera cannot satisfy this subtype, so the last link fails, and the links already made
    // upstream must keep their type.
    sink->onlySubtype = MEDIASUBTYPE_YUY2;
    sGraph graph({camera.createFilter(), first, second, sink});
    EXPECT_EQ(graph.connected, VFW_E_NO_ACCEPTABLE_TYPES);
    EXPECT_EQ(first->input().CurrentMediaType()->subtype, MEDIASUBTYPE_RGB24);

    sink->onlySubtype = MEDIASUBTYPE_RGB32;
    ASSERT_EQ(graph.connect(second, sink), S_OK);
    // The new type is needed by the last filter, yet the input of the first must have changed too:
    // the reconnection travels up the whole chain.
    EXPECT_EQ(first->input().CurrentMediaType()->subtype, MEDIASUBTYPE_RGB32);
    graph.control->Run();
    EXPECT_TRUE(camera.capture(1));
    const auto frames = sink->frames.take();
    ASSERT_TRUE(areCameraFrames(frames, {0}));
    EXPECT_EQ(frames[0].bytes.size(), 64U * 48 * 4);
    // The same address at the first tap and the sink shows that neither filter copied the frame.
    EXPECT_EQ(frames[0].address, first->frames.take().at(0).address);
}

TEST_F(Streaming, ATypeChangeTravelsOnItsSampleAndARefusedOneEndsTheStream) {
    for (const bool copying : {false, true}) {
        const auto tap = makeObject<CTap>();
        const auto sink = makeObject<CSink>();
        sink->ownAllocatorOnly = copying;
        sGraph graph({camera.createFilter(), tap, sink});
        graph.control->Run();
        camera.changeFormat(camera.formats[1]);
        EXPECT_TRUE(camera.capture(2));
        const auto frames = sink->frames.take();
        ASSERT_TRUE(areCameraFrames(frames, {0, 1}));
        // The new type is attached to the first sample after the change only; the next one is
        // already of the connected type.
        EXPECT_TRUE(frames[0].newType == camera.formats[1] && !frames[1].newType);
        EXPECT_TRUE(*tap->output().CurrentMediaType() == camera.formats[1]);

        // From here the sink refuses the type that the camera is about to change to. The sample
        // must not arrive. The graph gets the error as the event's first parameter, and the sink
        // gets an end of stream after the one segment that it saw at the start.
        sink->onlySubtype = MEDIASUBTYPE_RGB32;
        camera.changeFormat(camera.formats[0]);
        EXPECT_FALSE(camera.capture(2));
        EXPECT_EQ(graph.waitFor(EC_ERRORABORT), VFW_E_TYPE_NOT_ACCEPTED);
        EXPECT_TRUE(sink->frames.take().empty());
        EXPECT_EQ(sink->signals.take(), (std::vector<std::string>{"segment", "end"}));
    }
}

TEST_F(Streaming, ADropMarksTheNextSampleAndAnExceptionIsReportedToTheGraph) {
    const auto inverter = makeObject<CInverter>();
    const auto sink = makeObject<CSink>();
    // The count lives in the lambda and runs on through the test. Call 2 drops its frame, call 5
    // throws, and the calls after that succeed again.
    inverter->verdict = [call = 0]() mutable {
        ++call;
        return call == 5 ? throw std::bad_alloc() : call == 2 ? S_FALSE : S_OK;
    };
    sGraph graph({camera.createFilter(), inverter, sink});
    graph.control->Run();
    EXPECT_TRUE(camera.capture(4));
    const auto frames = sink->frames.take();
    // Four calls for frames 0 to 3, of which the second was dropped, so frame 1 is missing.
    ASSERT_TRUE(areCameraFrames(frames, {0, 2, 3}, 0xFF));
    // Index 1 is frame 2, the first to arrive after the gap. The mark must not stay on for frame
    // 3.
    EXPECT_TRUE(frames[1].discontinuity && !frames[2].discontinuity);
    EXPECT_TRUE(graph.waitFor(EC_QUALITY_CHANGE));

    EXPECT_FALSE(camera.capture(2));
    // The graph is told what the exception meant, while the camera gets a general runtime error
    // from its delivery.
    EXPECT_EQ(graph.waitFor(EC_ERRORABORT), E_OUTOFMEMORY);
    EXPECT_EQ(camera.lastResult(), VFW_E_RUNTIME_ERROR);
    // A flush clears the error, so the stream can go on without a stop.
    camera.flush();
    EXPECT_TRUE(camera.capture(1));
}

TEST_F(Streaming, StopGetsPastAReceiveThatIsBlockedDownstream) {
    for (const tComPtr<IBaseFilter>& filter :
         {tComPtr<IBaseFilter>(makeObject<CTap>()), tComPtr<IBaseFilter>(makeObject<CInverter>())}) {
        const auto sink = makeObject<CSink>();
        sGraph graph({camera.createFilter(), filter, sink});
        // Closed before the graph runs, so that the very first sample is held inside the sink.
        sink->gate.reset();
        graph.control->Run();
        camera.request(1);
        ASSERT_EQ(sink->frames.take(1).size(), 1U);

        // Stop runs on a thread of its own, so that a deadlock shows as a timeout. The limit of 10
        // seconds is shorter than the 30 that the sink holds a sample, so the gate's own timeout
        // cannot make the test pass.
        auto stopped = std::async(std::launch::async, [&] { return filter->Stop(); });
        ASSERT_EQ(stopped.wait_for(10s), std::future_status::ready);
        EXPECT_EQ(stopped.get(), S_OK);
    }
}

// Only its duration is ever asked for.
class CSeekableSource final : public CBaseFilter {
public:
    struct sPin final : CImplements<CBaseOutputPin, IMediaSeeking> {
        using CImplements::CImplements;
        HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
        HRESULT DecideBufferSize(IMemAllocator*, ALLOCATOR_PROPERTIES*) override { return S_OK; }
        HRESULT Notify(IBaseFilter*, Quality quality) override {
            // Accepts only the lateness that the test sends. S_FALSE differs from plain success,
            // so the result proves that this pin gave the answer.
            return quality.Late == 7 ? S_FALSE : E_FAIL;
        }
        HRESULT GetDuration(LONGLONG* duration) override { return *duration = 42, S_OK; }

        HRESULT GetCapabilities(DWORD*) override { return E_NOTIMPL; }
        HRESULT CheckCapabilities(DWORD*) override { return E_NOTIMPL; }
        HRESULT IsFormatSupported(const GUID*) override { return E_NOTIMPL; }
        HRESULT QueryPreferredFormat(GUID*) override { return E_NOTIMPL; }
        HRESULT GetTimeFormat(GUID*) override { return E_NOTIMPL; }
        HRESULT IsUsingTimeFormat(const GUID*) override { return E_NOTIMPL; }
        HRESULT SetTimeFormat(const GUID*) override { return E_NOTIMPL; }
        HRESULT GetStopPosition(LONGLONG*) override { return E_NOTIMPL; }
        HRESULT GetCurrentPosition(LONGLONG*) override { return E_NOTIMPL; }
        HRESULT ConvertTimeFormat(LONGLONG*, const GUID*, LONGLONG, const GUID*) override {
            return E_NOTIMPL;
        }
        HRESULT SetPositions(LONGLONG*, DWORD, LONGLONG*, DWORD) override { return E_NOTIMPL; }
        HRESULT GetPositions(LONGLONG*, LONGLONG*) override { return E_NOTIMPL; }
        HRESULT GetAvailable(LONGLONG*, LONGLONG*) override { return E_NOTIMPL; }
        HRESULT SetRate(double) override { return E_NOTIMPL; }
        HRESULT GetRate(double*) override { return E_NOTIMPL; }
        HRESULT GetPreroll(LONGLONG*) override { return E_NOTIMPL; }
    };

    CSeekableSource() : CBaseFilter(nullptr, GUID_NULL) {}
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int index) override { return index == 0 ? &pin : nullptr; }

    sPin pin{*this, L"Out"};
};

TEST_F(Streaming, SeekingAndQualityMessagesGoUpstream) {
    const auto source = makeObject<CSeekableSource>();
    const auto inverter = makeObject<CInverter>();
    const auto tap = makeObject<CTap>();
    sGraph graph({source, inverter, tap});
    // The source is connected with a type given outright, not through the links tried by sGraph.
    // The inverter offers its input's type, so its output can be connected only after this.
    ASSERT_EQ(graph.builder->ConnectDirect(&source->pin, &inverter->input(), &camera.formats[0]), S_OK);
    ASSERT_EQ(graph.connect(inverter, tap), S_OK);

    LONGLONG duration = 0;
    // The question is put to the last pin, and only the source knows 42, so it must have passed
    // through both filters.
    EXPECT_EQ(queryInterface<IMediaSeeking>(&tap->output())->GetDuration(&duration), S_OK);
    EXPECT_EQ(duration, 42);
    // The third value is the lateness of 7 that the source looks for.
    EXPECT_EQ(tap->output().Notify(nullptr, {Famine, 500, 7, 0}), S_FALSE);
}

TEST_F(Streaming, EnumeratorsSkipCloneAndReportAShortCount) {
    tComPtr<IEnumMediaTypes> types;
    ASSERT_EQ(pinOf(camera.createFilter(), PINDIR_OUTPUT)->EnumMediaTypes(types.put()), S_OK);
    // Moves to the last of the camera's four types, and the clone must start from that same place.
    EXPECT_EQ(types->Skip(3), S_OK);
    tComPtr<IEnumMediaTypes> clone;
    ASSERT_EQ(types->Clone(clone.put()), S_OK);
    // Added to the position 3, this count would wrap around to 2 in 32 bits. The enumerator must
    // report a short skip instead, and the clone must not move with it.
    EXPECT_EQ(types->Skip(ULONG_MAX), S_FALSE);

    AM_MEDIA_TYPE* fetched[2] = {};
    ULONG count = 0;
    // The count may be left out only when one item is asked for. The refused call must not move
    // the position, since the next one still gets the last type.
    EXPECT_EQ(clone->Next(2, fetched, nullptr), E_INVALIDARG);
    // Two are asked for and one is left, so the call gives that one and reports the shortfall with
    // S_FALSE.
    EXPECT_EQ(clone->Next(2, fetched, &count), S_FALSE);
    const tMediaTypePtr last(fetched[0]);
    ASSERT_EQ(count, 1U);
    EXPECT_TRUE(camera.formats[3] == *last.get());
}

}  // namespace
