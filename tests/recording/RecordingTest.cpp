/*
 * Tests the AVI sink and its writer chain end to end: a simulated camera delivers numbered frames,
 * the sink writes a file, and ffmpeg decodes it into pictures that are matched with the camera's
 * frames. The expected results are therefore lists of frame numbers, where a gap shows frames that
 * were not recorded. Around that, the tests look at which filters stand behind the camera, what
 * happens when sinks share a codec or front filter, and whether a sink still records after a
 * failure. A file is decoded only after its graph has stopped.
 */
#include <algorithm>

#include "rig/AviCompressor.h"
#include "rig/AviStandIns.h"
#include "rig/Codec.h"
#include "rig/VfwCodec.h"
#include "tests/recording/Ffmpeg.h"
#include "tests/support/LibraryTest.h"
#include "vnbase/error/Errors.h"
#include "vnbase/media/ColourFormats.h"

using namespace vnbase;
using namespace rig;

namespace {

using tNumbers = std::vector<uint32_t>;
using tClasses = std::vector<GUID>;

// The filters make ffmpeg give a picture in the camera's own layout.
struct sLayout {
    GUID subtype;
    size_t bytesPerPixel;
    const wchar_t* filters;
};
// RGB pictures lie bottom row first in the camera's layout, hence the vflip; the Y800 ones do not.
const sLayout kRgb24{MEDIASUBTYPE_RGB24, 3, L"vflip,format=bgr24"};
const sLayout kRgb32{MEDIASUBTYPE_RGB32, 4, L"vflip,format=bgra"};
// ffmpeg resolves the palette, so a byte is recovered from the green plane. That works only with a
// palette whose green value equals its index.
const sLayout kRgb8{MEDIASUBTYPE_RGB8, 1, L"vflip,format=rgb24,extractplanes=g"};
const sLayout kY800{kSubtypeY800, 1, L"format=gray"};

// No real number can collide with this one, as a frame's number is read from a single byte.
constexpr uint32_t kNoCameraFrame = UINT32_MAX;

// Which of the camera's frames each picture of the file equals, byte for byte, once it is XORed with `mask`.
tNumbers framesIn(const std::filesystem::path& file, const sLayout& layout = kRgb24, BYTE mask = 0) {
    auto pictures = decodeWithFfmpeg(file, layout.filters);
    // Undoes a codec that XORs its data. With mask 0x33, frame 2 begins with 0x31 in the file, and
    // 0x31 ^ 0x33 gives 2 again. Mask 0 changes nothing.
    std::ranges::for_each(pictures, [mask](BYTE& byte) { byte ^= mask; });
    const size_t size = 64 * 48 * layout.bytesPerPixel;
    tNumbers numbers;
    for (size_t offset = 0; offset < pictures.size(); offset += size) {
        // The last piece may be shorter than a picture. It then differs from the full frame and is
        // reported as kNoCameraFrame instead of being dropped.
        const auto picture = std::span(pictures).subspan(offset, std::min(size, pictures.size() - offset));
        // The first byte names the frame that the whole picture is then compared with, so a
        // picture damaged anywhere else doesn't pass for its number.
        const bool exact = std::ranges::equal(picture, frameBytes(picture[0], size));
        numbers.push_back(exact ? picture[0] : kNoCameraFrame);
    }
    return numbers;
}

tComPtr<IFileWriterSinkType> settingsOf(const tFilter& sink) {
    return queryInterface<IFileWriterSinkType>(sink);
}

tComPtr<IBaseSinkFilterType> controlOf(const tFilter& sink) {
    return queryInterface<IBaseSinkFilterType>(sink);
}

HRESULT setFile(const tFilter& sink, const std::filesystem::path& file) {
    return queryInterface<IFileConfig>(sink)->setFileName(file.c_str());
}

// The DirectShow filters that a frame passes after `source`.
std::vector<tFilter> filtersBehind(tFilter source) {
    std::vector<tFilter> filters;
    // Walks from output pin to connected pin to that pin's filter. It ends at a filter without
    // outputs, such as the File writer, or at one whose output is unconnected. `source` itself is
    // not in the result.
    while (source->getOutputPinCount() > 0 && outputOf(source)->isConnected()) {
        source = adopt(adopt(outputOf(source)->getConnectedPin())->getFilter());
        filters.push_back(source);
    }
    return filters;
}

tClasses classesBehind(const tFilter& source) {
    tClasses classes;
    for (const tFilter& filter : filtersBehind(source)) {
        classes.push_back(filter->getClassID());
    }
    return classes;
}

// A gate's client that answers the sink's offer as it is told, and does the work when it took it.
class COfferClient final : public CImplements<CIdleGrabberClient, IGateFilter> {
public:
    uint32_t offerSinkCallback(IMediaSampleGrabberCB* callback, bool noSubtype) override {
        if (raises) {
            raiseAt({7, "Client", 8}, L"No.");
        }
        // Noted only when the offer doesn't raise. The optional stays empty until then, which
        // differs from an offer made with false.
        offeredWithoutSubtype = noSubtype;
        // Refusing also drops a callback taken in an earlier connection, so SampleCB can't pass
        // samples to it any more. The answer 0 means taken, 1 means refused.
        taken = takesOver ? callback : nullptr;
        return takesOver ? 0 : 1;
    }
    HRESULT SampleCB(IBaseFilter* filter, IMediaSample* sample) override {
        return taken ? taken->SampleCB(filter, sample) : S_OK;
    }

    bool takesOver = false;
    bool raises = false;
    std::optional<bool> offeredWithoutSubtype;
    tComPtr<IMediaSampleGrabberCB> taken;
};

class Recording : public CLibraryTest {
protected:
    std::filesystem::path file() const { return scratch / "recording.avi"; }

    // Runs `whileRunning` with the sink behind a new device in a new graph, and detaches it again.
    void record(const tFilter& sink, const std::function<void(const tFilter& device)>& whileRunning) {
        const auto graph = createGraph();
        const auto device = openCamera();
        // In a helper, a failed ASSERT leaves only the helper. The test itself goes on and then
        // fails on the file as well.
        ASSERT_TRUE(buildLine(*graph, {device, sink}));
        graph->start();
        whileRunning(device);
        graph->stop();
        // The sink must be out of this graph before it can be recorded with again; many tests call
        // this repeatedly with one sink.
        graph->detachFilter(sink.get());
    }

    void record(const tFilter& sink, int frames) {
        record(sink, [&](const tFilter&) { EXPECT_TRUE(camera.capture(frames)); });
    }

    // Two frames are recorded, three pass while the sink is paused, and two more are recorded.
    void captureWithPause(const tFilter& sink) {
        // From a fresh camera, frames 0 and 1 are recorded, 2 to 4 pass by, and 5 and 6 are
        // recorded, which gives the {0, 1, 5, 6} expected by the callers. The graph must be
        // running, and the sink is left in run mode.
        for (const auto& [mode, frames] :
             {std::pair(kSinkModeRun, 2), {kSinkModePause, 3}, {kSinkModeRun, 2}}) {
            EXPECT_EQ(controlOf(sink)->setSinkMode(mode), mode);
            EXPECT_TRUE(camera.capture(frames));
        }
    }

    CAviStandIns standIns;
    CCamera camera;
};

TEST_F(Recording, OneSinkRecordsEachUncompressedFormatExactlyIntoAFileOfItsOwn) {
    const auto sink = createAviSink(file());
    const auto fileFor = [&](const sLayout& layout) {
        return scratch / win32_utils::concat(layout.subtype.Data1, L".avi");
    };
    for (const sLayout& layout : {kRgb32, kRgb24, kRgb8, kY800}) {
        EXPECT_EQ(settingsOf(sink)->setSubtype(layout.subtype), S_OK);
        // The sink is in no graph here, so the answer is S_FALSE and not the S_OK that a connected
        // sink gives. The name takes effect in the recording that follows.
        EXPECT_EQ(setFile(sink, fileFor(layout)), S_FALSE);
        record(sink, 5);
    }
    // The files are read only after all four recordings, so one that wrote into an earlier file
    // would be noticed.
    for (const sLayout& layout : {kRgb32, kRgb24, kRgb8, kY800}) {
        EXPECT_EQ(framesIn(fileFor(layout), layout), (tNumbers{0, 1, 2, 3, 4})) << layout.filters;
    }
}

TEST_F(Recording, TheSystemsRunLengthCodecIsLosslessAlsoAcrossAPause) {
    camera.formats = {videoType(MEDIASUBTYPE_RGB8, 64, 48)};
    const auto sink = createAviSink(file());
    for (const auto& info : listObjects(CATEGORY_VfWCodec)) {
        // If no listed codec matches, the sink records uncompressed, and the check for CLSID_AVICo
        // below fails instead of the test passing without the codec.
        if (win32_utils::adoptString(info->getDisplayName()).ends_with(L"mrle")) {
            settingsOf(sink)->setCodec(queryInterface<IDShowFilter>(adopt(info->create(nullptr))).get());
        }
    }
    record(sink, [&](const tFilter& device) {
        EXPECT_EQ(classesBehind(device),
                  (tClasses{CLSID_MediaSampleGrabber, CLSID_AVICo, CLSID_AviDest, CLSID_FileWriter}));
        captureWithPause(sink);
    });
    EXPECT_EQ(framesIn(file(), kRgb8), (tNumbers{0, 1, 5, 6}));
}

// The compressor that records has a driver handle of its own. It records with the settings that the codec had
// when the sink connected, however they were given, and the codec goes on answering its own.
TEST_F(Recording, AVfwCodecRecordsWithTheSettingsInForceAtTheConnection) {
    CVfwCodec driver;
    CAviCompressorStandIn compressor;
    const auto codec = openListed(CATEGORY_VfWCodec, CVfwCodec::kName);
    const auto settings = queryInterface<codec_adapter::ICodecFilter>(codec);
    const auto setData = [](const tComPtr<codec_adapter::ICodecFilter>& target, std::vector<BYTE> data) {
        return target->setCodecData(data.data(), data.size());
    };
    // A second instance of the same codec. It only serves to produce a blob with the state 0x44,
    // which the third case hands to the codec under test.
    const auto other =
        queryInterface<codec_adapter::ICodecFilter>(openListed(CATEGORY_VfWCodec, CVfwCodec::kName));
    ASSERT_TRUE(setData(other, {0x44, 0, 0, 0}));
    tTaskMem<void> blob;
    uint32_t blobLength = 0;
    ASSERT_TRUE(other->getCodecBlob(blob.put(), &blobLength));

    const auto sink = createAviSink(file());
    settingsOf(sink)->setCodec(codec.get());
    // The first byte of the codec's state is the mask it XORs the pictures with, so the file
    // itself tells which settings recorded it. The rows build on each other: each one after the
    // first starts from the 0x77 that the row before left behind.
    const struct {
        std::function<bool()> set;
        BYTE mask;
    } cases[] = {
        {[] { return true; }, CVfwCodec::kFirstState[0]},
        {[&] {
             return setData(settings, {0x33, 0, 0, 0});
         },
         0x33},
        {[&] { return settings->setCodecBlob(blob.get()); }, 0x44},
        {[&] { return settings->showPropertyPages(nullptr); }, CVfwCodec::kStateFromDialog[0]},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(&row - cases);
        ASSERT_TRUE(row.set());
        record(sink, [&](const tFilter&) {
            EXPECT_TRUE(camera.capture(3));
            // Too late for this recording.
            setData(settings, {0x77, 0, 0, 0});
        });
        // The file carries the mask from before the connection, although the codec was set to 0x77
        // before the recording ended.
        EXPECT_EQ(framesIn(file(), kRgb24, row.mask), (tNumbers{0, 1, 2}));
        tTaskMem<void> data;
        uint32_t length = 0;
        ASSERT_TRUE(settings->getCodecData(data.put(), &length));
        // The codec reports the late 0x77 while the file does not show it, so the two states are
        // indeed separate.
        EXPECT_EQ(static_cast<const BYTE*>(data.get())[0], 0x77);
    }

    // A compressor that refuses the settings records with those it had, and the refusal is noted.
    compressor.faults.fail("IAMVfwCompressDialogs::SetState");
    // Empties the log, so that the check below sees only what this recording adds.
    takeLog();
    record(sink, 1);
    EXPECT_TRUE(contains(takeLog(), locatedNote("StdVfWCodecFilter", 121,
                                                "The codec settings could not be handed to the compressor. "
                                                "Due to : Error: 0x80004005.\n")));
    // The codec stands at 0x77 here, but the compressor refused it and still has the state from
    // the dialog, the last one it was given.
    EXPECT_EQ(framesIn(file(), kRgb24, CVfwCodec::kStateFromDialog[0]), (tNumbers{0}));
}

TEST_F(Recording, ASinkSwitchedFromASubtypeToACodecForgetsTheSubtype) {
    CCodec listed;
    const auto codec = openListed(CATEGORY_DShowCodec, L"Rig Codec");
    innerInterface<ICodecSettings>(codec)->setMask(0x33);
    const auto sink = createAviSink(file());
    const auto settings = settingsOf(sink);
    settings->setCodec(codec.get());
    // Choosing a subtype drops the codec, as the next line checks. The opposite direction is
    // tested at the end.
    settings->setSubtype(MEDIASUBTYPE_RGB32);
    EXPECT_FALSE(adopt(settings->getCodec()));
    record(sink, [&](const tFilter&) {
        EXPECT_EQ(settings->setCodec(codec.get()), VFW_E_ALREADY_CONNECTED);
        EXPECT_EQ(settings->setSubtype(kSubtypeY800), VFW_E_ALREADY_CONNECTED);
    });
    // Reads the subtype back to show that the refused call during the recording didn't store Y800.
    GUID subtype{};
    settings->getSubtype(&subtype);
    EXPECT_EQ(subtype, MEDIASUBTYPE_RGB32);

    // The camera now offers nothing but RGB24. A sink that still asked for RGB32 couldn't connect,
    // so the recording succeeds only if setCodec cleared the subtype.
    camera.formats = {videoType(MEDIASUBTYPE_RGB24, 64, 48)};
    EXPECT_EQ(settings->setCodec(codec.get()), S_OK);
    record(sink, 3);
    EXPECT_EQ(framesIn(file(), kRgb24, 0x33), (tNumbers{0, 1, 2}));
}

// A second sink can't record with a codec that the first records with. Its refusal and its detachment leave
// the codec where it is: in the first sink's graph, between the first sink's grabber and multiplexer.
TEST_F(Recording, ACodecInUseByOneSinkIsRefusedToASecondAndKeepsRecordingForTheFirst) {
    CCodec listed;
    CCamera other(L"Other Camera");
    const auto codec = openListed(CATEGORY_DShowCodec, L"Rig Codec");
    innerInterface<ICodecSettings>(codec)->setMask(0x33);
    // With the first graph running, two frames are captured before the second sink's attempt and
    // two after it, hence 0 to 3. Otherwise the graph starts after the attempt, and only the two
    // later frames exist.
    const struct {
        bool sameGraph;
        bool running;
        tNumbers recorded;
    } cases[] = {{false, false, {0, 1}}, {true, false, {0, 1}}, {false, true, {0, 1, 2, 3}}};
    for (const auto& row : cases) {
        SCOPED_TRACE(&row - cases);
        const auto sink = createAviSink(file());
        const auto second = createAviSink(scratch / "second.avi");
        settingsOf(sink)->setCodec(codec.get());
        settingsOf(second)->setCodec(codec.get());
        const auto graph = createGraph();
        const auto device = openCamera();
        ASSERT_TRUE(buildLine(*graph, {device, sink}));
        // Remembered before the second sink tries, to be compared once it has failed and been
        // detached.
        const auto line = classesBehind(device);
        if (row.running) {
            graph->start();
            EXPECT_TRUE(camera.capture(2));
        }

        const auto secondGraph = row.sameGraph ? graph : createGraph();
        // The second line has a camera of its own, which leaves the codec as the only thing the
        // two sinks compete for.
        const auto connectSecond = [&] { buildLine(*secondGraph, {openCamera(L"Other Camera"), second}); };
        EXPECT_TRUE(
            contains(raisedBy(connectSecond),
                     "5 FilterChain:254 Error <- 10003 DynamicFilterChain:209 Failed to connect internal "
                     "chain. <- 70004 FilterGraph:393 Failed to connect the pins. Due to : "));
        EXPECT_EQ(secondGraph->detachFilter(second.get()), S_OK);
        EXPECT_EQ(classesBehind(device), line);

        if (!row.running) {
            graph->start();
        }
        EXPECT_TRUE(camera.capture(2));
        graph->stop();
        graph->detachFilter(sink.get());
        EXPECT_EQ(framesIn(file(), kRgb24, 0x33), row.recorded);
    }
}

// Two sinks with one front filter in one graph: the second's connection is refused, and the first goes on
// recording. Once the first has gone, the second records by itself, with its members as they were.
TEST_F(Recording, AFrontFilterInUseByOneSinkStaysWithItAndServesTheOtherLater) {
    CCamera other(L"Other Camera");
    const auto front = create(CATEGORY_InProcessObject, CLSID_MediaSampleGrabber);
    const auto sink = createAviSink(file());
    const auto second = createAviSink(scratch / "second.avi");
    controlOf(sink)->setFrontFilter(front.get());
    controlOf(second)->setFrontFilter(front.get());
    // The shared front filter comes first, then the sink's own grabber; both are of the same
    // class.
    const tClasses line{CLSID_MediaSampleGrabber, CLSID_MediaSampleGrabber, CLSID_AviDest, CLSID_FileWriter};
    {
        const auto graph = createGraph();
        const auto device = openCamera();
        ASSERT_TRUE(buildLine(*graph, {device, sink}));
        // Unlike with a shared codec, the failure comes back as false here and nothing is raised.
        EXPECT_FALSE(buildLine(*graph, {openCamera(L"Other Camera"), second}));
        EXPECT_EQ(graph->detachFilter(second.get()), S_OK);
        EXPECT_EQ(classesBehind(device), line);
        graph->start();
        EXPECT_TRUE(camera.capture(2));
        graph->stop();
        graph->detachFilter(sink.get());
    }
    const auto graph = createGraph();
    const auto device = openCamera(L"Other Camera");
    ASSERT_TRUE(buildLine(*graph, {device, second}));
    // The same four classes as for the first sink: the front filter has moved over and the second
    // sink's own members are complete.
    EXPECT_EQ(classesBehind(device), line);
    graph->start();
    EXPECT_TRUE(other.capture(3));
    graph->stop();
    graph->detachFilter(second.get());
    EXPECT_EQ(framesIn(file()), (tNumbers{0, 1}));
    EXPECT_EQ(framesIn(scratch / "second.avi"), (tNumbers{0, 1, 2}));
}

TEST_F(Recording, PausingLeavesNoHoleAndOnlyTheGaplessModeClosesOtherHoles) {
    // The camera's frames are 0 and 1, a pause over 2 to 4, then 5 and 6, the lost 7, and 8 and 9.
    // That makes six recorded pictures. Without the gapless mode the hole at 7 stays in the file,
    // and ffmpeg fills it with a copy, which makes seven. The hole of the pause shows in neither
    // mode.
    for (const bool gapless : {false, true}) {
        SCOPED_TRACE(gapless);
        const auto sink = createAviSink(file());
        record(sink, [&](const tFilter& device) {
            settingsOf(sink)->setTimeStampMode(gapless);
            captureWithPause(sink);
            // The camera loses frame 7 behind the sink's back.
            outputOf(device)->stopAt(7 * kFrameDuration, 0);
            outputOf(device)->startAt(8 * kFrameDuration, 0);
            EXPECT_TRUE(camera.capture(3));
        });
        auto frames = framesIn(file());
        EXPECT_EQ(frames.size(), gapless ? 6U : 7U);
        // Removes ffmpeg's copy, which stands next to its original, so both modes can be held
        // against one list.
        frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
        EXPECT_EQ(frames, (tNumbers{0, 1, 5, 6, 8, 9}));
    }
}

TEST_F(Recording, TheGaplessModeGivesAFrameWithoutStopTimeTheFrameTimeOfItsFormat) {
    // Without stop times a sample doesn't tell how long it lasts, so the place of frame 5 right
    // behind frame 1 must be worked out from the format. A wrong length would show as repeated or
    // missing pictures.
    camera.stampsStopTimes = false;
    const auto sink = createAviSink(file());
    settingsOf(sink)->setTimeStampMode(true);
    record(sink, [&](const tFilter&) { captureWithPause(sink); });
    EXPECT_EQ(framesIn(file()), (tNumbers{0, 1, 5, 6}));
}

TEST_F(Recording, AFrontGateThatTakesTheTimeStampsOverChangesTheMembers) {
    CCodec listed;
    const auto codec = openListed(CATEGORY_DShowCodec, L"Rig Codec");
    const auto client = makeObject<COfferClient>();
    const auto sink = createAviSink(file());
    controlOf(sink)->setFrontFilter(createGate(client->nonDelegatingUnknown()).get());

    // The gate is a grabber too.
    const GUID grabber = CLSID_MediaSampleGrabber;
    // The sink's own grabber is left out only when the client takes the callback and a codec is
    // used. Without a codec it stays in the line even though the client does its work.
    const struct {
        bool takesOver;
        bool withCodec;
        tClasses members;
    } cases[] = {
        {false, true, {grabber, grabber, codec->getClassID(), CLSID_AviDest, CLSID_FileWriter}},
        {true, true, {grabber, codec->getClassID(), CLSID_AviDest, CLSID_FileWriter}},
        {false, false, {grabber, grabber, CLSID_AviDest, CLSID_FileWriter}},
        {true, false, {grabber, grabber, CLSID_AviDest, CLSID_FileWriter}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(&row - cases);
        client->takesOver = row.takesOver;
        // The sink is reused for all rows, which works because each of the two setters cancels the
        // other's choice.
        row.withCodec ? settingsOf(sink)->setCodec(codec.get())
                      : settingsOf(sink)->setSubtype(kRgb32.subtype);
        record(sink, [&](const tFilter& device) {
            ASSERT_EQ(classesBehind(device), row.members);
            // Place 1 holds the sink's own grabber in all rows but the second, where the codec
            // stands there and this check is skipped.
            if (const auto own = innerInterface<IMediaSampleGrabber>(filtersBehind(device)[1])) {
                tComPtr<IMediaSampleGrabberCB> callback;
                own->GetCallback(callback.put());
                // The callback is either with the client or on the sink's own grabber, never on
                // both, or a sample would be handled twice.
                EXPECT_EQ(!callback, row.takesOver);
            }
            captureWithPause(sink);
        });
        EXPECT_EQ(client->offeredWithoutSubtype, row.withCodec);
        EXPECT_EQ(framesIn(file(), row.withCodec ? kRgb24 : kRgb32), (tNumbers{0, 1, 5, 6}));
    }
}

TEST_F(Recording, AFileThatCannotBeCreatedIsReportedAndTheSinkConnectsAgain) {
    const auto impossible = scratch / "missing" / "recording.avi";
    const std::string refusal =
        "4 FilewriterFilter:33 Failed to set new filename for the filtewriter.Due to : Error: 0x80070003";
    const auto graph = createGraph();
    const auto device = openCamera();
    const auto sink = createAviSink(impossible);
    EXPECT_EQ(raisedBy([&] { buildLine(*graph, {device, sink}); }), "5 FilterChain:254 Error <- " + refusal);
    EXPECT_FALSE(outputOf(device)->isConnected());
    // The same refusal comes at once this time, without a connection being tried.
    EXPECT_EQ(raisedBy([&] { setFile(sink, impossible); }), refusal);

    EXPECT_EQ(setFile(sink, file()), S_OK);
    // Device and sink both stayed in the graph after the failed build, so only their pins need
    // connecting.
    ASSERT_TRUE(connect(device, sink));
    graph->start();
    captureWithPause(sink);
    graph->stop();
    EXPECT_EQ(framesIn(file()), (tNumbers{0, 1, 5, 6}));
}

// A program looks for its recording under the sink's file name, so a name that the writer refuses, stopped or
// while it records, is not taken, nor handed over at the next connection.
TEST_F(Recording, ANameThatTheWriterRefusesLeavesTheSinkWithItsFile) {
    const auto sink = createAviSink(file());
    const auto config = queryInterface<IFileConfig>(sink);
    const auto other = scratch / "other.avi";
    const auto refuse = [&](const std::filesystem::path& refused) {
        EXPECT_TRUE(contains(raisedBy([&] { setFile(sink, refused); }), "4 FilewriterFilter:33 "));
        EXPECT_EQ(win32_utils::adoptString(config->getFileName()), file().native());
    };
    const auto graph = createGraph();
    ASSERT_TRUE(buildLine(*graph, {openCamera(), sink}));
    // Refused for its missing folder while the graph is stopped. Further down a perfectly usable
    // name is refused because the writer is recording.
    refuse(scratch / "missing" / "other.avi");
    graph->start();
    EXPECT_TRUE(camera.capture(2));
    refuse(other);
    EXPECT_TRUE(camera.capture(1));
    graph->stop();
    graph->detachFilter(sink.get());
    EXPECT_EQ(framesIn(file()), (tNumbers{0, 1, 2}));

    // A new connection hands the sink's name to the writer again. Two pictures in place of the
    // earlier three show that it went to the same file, and the check below that no refused name
    // was used.
    record(sink, 2);
    EXPECT_EQ(framesIn(file()), (tNumbers{0, 1}));
    EXPECT_FALSE(std::filesystem::exists(other));
}

TEST_F(Recording, AFailedBuildIsReportedOnceAndLeavesNoMembersBehind) {
    const std::string failure = "Failed to create the AviSink object. Maybe the codec could not be created.";
    const auto client = makeObject<COfferClient>();
    const auto graph = createGraph();
    const auto sink = createAviSink(file());
    controlOf(sink)->setFrontFilter(createGate(client->nonDelegatingUnknown()).get());
    const auto attach = [&] { graph->attachFilter(sink.get()); };

    client->raises = true;
    takeLog();
    // The client raises while the sink is being attached, because the callback is offered during
    // the build. Its own error ends up as the cause behind the sink's.
    EXPECT_EQ(raisedBy(attach), "5 FileWriterSinkBase:142 " + failure + " <- 7 Client:8 No.");
    EXPECT_EQ(takeLog(), framedEntry("FileWriterSinkBase", 141,
                                     failure + "\nError = No.\nIn file : \"Client\" at line : 8\n\n"));

    client->raises = false;
    standIns.faults.failNth(0);
    EXPECT_TRUE(contains(raisedBy(attach), "5 AviSinkType:54 " + failure + " <- 10001 DShowFilter:60 "));
    EXPECT_TRUE(contains(takeLog(), locatedNote("AviSinkType", 53, failure + "\nError = Filter could not")));
    // Whatever had been created before the failure was given up again, so the next build starts
    // from an empty chain.
    EXPECT_TRUE(queryInterface<IDynamicChain>(sink)->isEmpty());

    // Neither failed attempt left the sink in the first graph, so it can join a new one without
    // being detached.
    record(sink, 2);
    EXPECT_EQ(framesIn(file()), (tNumbers{0, 1}));
}

TEST_F(Recording, TheListedSinkTakesItsFileNameAfterTheConnectionAndOutlivesItsGraph) {
    const auto sink = openListed(CATEGORY_FileWriterSinkType, L"AVI");
    const auto config = queryInterface<IFileConfig>(sink);
    EXPECT_EQ(win32_utils::adoptString(settingsOf(sink)->getDefaultExtension()), L"avi");
    EXPECT_EQ(config->getFileName(), nullptr);
    EXPECT_EQ(config->setFileName(nullptr), E_POINTER);
    EXPECT_TRUE(create<IFileWriterSinkType>(CATEGORY_FileWriterSinkType, GUID_NULL));

    // The sink is not detached here: each graph goes away with the sink still in it, and the same
    // sink must fit into the next one.
    for (const int frames : {3, 2}) {
        const auto graph = createGraph();
        const auto named = scratch / (std::to_string(frames) + ".avi");
        ASSERT_TRUE(buildLine(*graph, {openCamera(), sink}));
        // In the second pass the sink connects while it still holds 3.avi and is renamed before
        // the start. The checks at the end show that 3.avi kept its three pictures.
        EXPECT_EQ(setFile(sink, named), S_OK);
        EXPECT_EQ(win32_utils::adoptString(config->getFileName()), named.native());
        graph->start();
        EXPECT_TRUE(camera.capture(frames));
        graph->stop();
    }
    EXPECT_EQ(framesIn(scratch / "3.avi"), (tNumbers{0, 1, 2}));
    EXPECT_EQ(framesIn(scratch / "2.avi"), (tNumbers{0, 1}));
}

TEST_F(Recording, TheWriterChainRecordsByItselfInOneGraphAfterAnother) {
    // IFileSinkFilter2 carries the mode for overwriting a file. Without it, the second recording
    // still has to replace the first under the same name.
    standIns.hasFileSinkFilter2 = false;
    const auto writer = create(CATEGORY_SinkHelper, CLSID_AviFileWriter);
    EXPECT_EQ(queryInterface<IDShowFilter>(queryInterface<IFileConfig>(writer)), writer);
    EXPECT_TRUE(innerInterface<IFileSinkFilter>(writer));
    EXPECT_EQ(setFile(writer, file()), S_OK);
    record(writer, 1);
    record(writer, 3);
    EXPECT_EQ(framesIn(file()), (tNumbers{0, 1, 2}));
}

// The multiplexer, added first, leaves the graph again when the File writer is refused.
TEST_F(Recording, AWriterChainThatTheGraphRefusesLeavesNothingInIt) {
    const auto writer = create(CATEGORY_SinkHelper, CLSID_AviFileWriter);
    const auto graph = createGraph();
    standIns.faults.fail("IBaseFilter::JoinFilterGraph");
    EXPECT_TRUE(contains(raisedBy([&] { graph->attachFilter(writer.get()); }), "70005 FilterGraph:440 "));
    EXPECT_FALSE(writer->isInGraph());
    tComPtr<IBaseFilter> left;
    // S_FALSE for index 0 means that the graph holds no filter at all, so the multiplexer is out
    // again.
    EXPECT_EQ(graph->getGraphFilter(0, left.put()), S_FALSE);

    // Injecting S_OK lifts the fault; the same writer chain must then work in a new graph.
    standIns.faults.fail("IBaseFilter::JoinFilterGraph", S_OK);
    EXPECT_EQ(setFile(writer, file()), S_OK);
    record(writer, 2);
    EXPECT_EQ(framesIn(file()), (tNumbers{0, 1}));
}

// A sink that added a codec or a front filter in an earlier connection leaves it to the sink that records
// through it now: leaving the graph, the first sink breaks none of that sink's connections.
TEST_F(Recording, ASinkThatLeavesTheGraphLeavesWhatAnotherSinkRecordsThroughSince) {
    CCodec listed;
    CCamera other(L"Other Camera");
    const auto codec = openListed(CATEGORY_DShowCodec, L"Rig Codec");
    innerInterface<ICodecSettings>(codec)->setMask(0x33);
    const auto front = create(CATEGORY_InProcessObject, CLSID_MediaSampleGrabber);
    const struct {
        const char* shared;
        std::function<void(const tFilter& sink)> share;
        BYTE mask;
    } cases[] = {
        {"codec", [&](const tFilter& sink) { settingsOf(sink)->setCodec(codec.get()); }, 0x33},
        {"front filter", [&](const tFilter& sink) { controlOf(sink)->setFrontFilter(front.get()); }, 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.shared);
        const auto sink = createAviSink(file());
        const auto second = createAviSink(scratch / "second.avi");
        row.share(sink);
        row.share(second);
        const auto graph = createGraph();
        ASSERT_TRUE(buildLine(*graph, {openCamera(), sink}));
        // Breaks the first sink's connection but leaves the sink in the graph. This frees the
        // shared filter for the second sink while the first could still regard it as its own.
        inputOf(sink)->disconnect();
        const auto device = openCamera(L"Other Camera");
        ASSERT_TRUE(buildLine(*graph, {device, second}));
        const auto line = classesBehind(device);

        EXPECT_EQ(graph->detachFilter(sink.get()), S_OK);
        // Had the first sink taken the shared filter along, the walk from the device would end
        // early and the lists would differ.
        EXPECT_EQ(classesBehind(device), line);
        graph->start();
        EXPECT_TRUE(other.capture(2));
        graph->stop();
        graph->detachFilter(second.get());
        EXPECT_EQ(framesIn(scratch / "second.avi", kRgb24, row.mask), (tNumbers{0, 1}));
    }
}

}  // namespace
