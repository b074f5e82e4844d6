/*
 * Runs a table of scenarios against the library while its task-memory allocations are made to
 * fail, to show that each result comes back whole or the failure is reported. The sweep hands its
 * body a number. The body starts the library, builds the stage and runs one scenario, which sets
 * up what it needs and then calls `arm` to let that numbered failure loose. Exceptions for lack of
 * memory or from the library count as a proper report, while a damaged text or type fails an
 * expectation. Stage and faults must be gone before the library shuts down, after which no library
 * object may be left.
 */
#include <algorithm>
#include <new>

#include "rig/AviStandIns.h"
#include "rig/Codec.h"
#include "rig/VendorProperties.h"
#include "tests/support/ImportFaults.h"
#include "tests/support/LibraryTest.h"
#include "vnbase/error/Errors.h"
#include "win32/MissingDeclarations.h"

using namespace vnbase;
using namespace rig;
using win32_utils::adoptString;

namespace {

// The rig that every scenario may use. Nothing of it is made through the library.
struct sStage {
    // One byte of `x` becomes one character of text: DeviceInfoIsWholeOrFalse expects 260 of them,
    // so 28 of these 288 bytes stay out of the text.
    sStage() {
        vendor.published = {{morvane_dll::PROPSETID_VidCapDevInfo, 100, std::vector<BYTE>(288, 'x')}};
    }

    // Must stay above `vendor`, which is built from a reference to it; members are built in the
    // order of declaration.
    CCamera camera;
    CVendorProperties vendor{camera};
    CCodec codec;
    CAviStandIns recorder;
    std::filesystem::path file;
};

// One try: `arm` starts the failures, so that what a scenario does before it only sets the stage.
struct sTry {
    sStage stage;
    // A scenario that never calls this runs without a failure and so proves nothing.
    std::function<void()> arm;
    std::function<std::string()> takeLog;
};

// What a scenario does while one of the library's task-memory allocations fails. Whatever it is handed must
// be whole; a failure may only show as std::bad_alloc, an IDShowError, or where a call never raises, its
// answer for an error.
struct sScenario {
    const char* name;
    // A plain function pointer, so the scenario lambdas can capture nothing and get everything
    // through `on`.
    void (*run)(sTry& on);
};

// Returns null if the call raises nothing. The clone is needed because the caught error ends with
// its handler. A std::bad_alloc is not caught here and passes on to the test body, which accepts
// it.
tComPtr<IDShowError> errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const IDShowError& error) {
        return adopt(error.clone());
    }
    return nullptr;
}

const unsigned short* utf16(const wchar_t* text) {
    return reinterpret_cast<const unsigned short*>(text);
}

// Keeps the type that the sample-grabber sink hands on at its connection.
class CTypeHandler final : public CImplements<CIdleGrabberClient, ICBHandler> {
public:
    bool reserved(void* first, void*, void*) override { return first == nullptr; }
    void onBuild(IDShowFilter*) override {}
    void onConnecting(IDShowFilter*) override {}
    // Copies the plain values out of the type and keeps no pointer into it, so the scenario can
    // read them after the call, whoever owns the type.
    void onConnected(IDShowFilter*, AM_MEDIA_TYPE* type) override {
        connected = true;
        formatType = type->formattype;
        formatLength = type->cbFormat;
    }
    void onDisconnecting(IDShowFilter*) override {}
    void onDisconnected(IDShowFilter*) override {}

    bool connected = false;
    GUID formatType = GUID_NULL;
    ULONG formatLength = 0;
};

// Each name also becomes part of a test name, so it must be unique and free of spaces and
// punctuation.
const sScenario kScenarios[] = {
    {"ListedCameraOpensByItsName",
     [](sTry& on) {
         on.arm();
         EXPECT_EQ(listNames(CLSID_VideoInputDeviceCategory), std::vector<std::wstring>{L"Rig Camera"});
         const auto device = openCamera();
         ASSERT_TRUE(device);
         EXPECT_EQ(adoptString(device->getFriendlyName()), L"FilterChain_");
         EXPECT_EQ(adoptString(device->getDisplayName()), L"FilterChain_");
     }},
    {"ListedCodecKeepsItsNameInItsBlob",
     [](sTry& on) {
         on.arm();
         const auto names = listNames(CATEGORY_DShowCodec);
         EXPECT_EQ(std::ranges::count(names, L"Rig Codec"), 1);
         // An empty name would be a failed copy passed off as a result.
         EXPECT_EQ(std::ranges::count(names, L""), 0);
         const auto codec =
             queryInterface<codec_adapter::ICodecFilter>(openListed(CATEGORY_DShowCodec, L"Rig Codec"));
         ASSERT_TRUE(codec);
         const BYTE setting = 0x11;
         ASSERT_TRUE(codec->setCodecData(&setting, 1));
         tTaskMem<void> blob;
         uint32_t length = 0;
         // False is an accepted answer under failure, so only a blob that was handed out is
         // examined. Its name starts at byte 12 and, with nine letters and the closing zero, takes
         // 20 bytes, up to byte 31.
         if (codec->getCodecBlob(blob.put(), &length)) {
             ASSERT_EQ(length, 229U);
             EXPECT_EQ(
                 std::wstring_view(reinterpret_cast<const wchar_t*>(static_cast<BYTE*>(blob.get()) + 12)),
                 L"Rig Codec");
         }
     }},
    {"ErrorChainRendersWhole",
     [](sTry& on) {
         on.arm();
         const auto inner =
             errorOf([] { hvn_morvane::raise_morvaneerror(utf16(L"inner"), 3, "Inner", 1, nullptr); });
         // The inner error is passed as the cause, so the rendering must show the outer one first,
         // then the inner, each with its own file and line.
         const auto outer =
             errorOf([&] { hvn_morvane::raise_morvaneerror(utf16(L"outer"), 4, "Outer", 2, inner.get()); });
         EXPECT_EQ(formatError(outer.get(), true, true),
                   L"Error = outer\nIn file : \"Outer\" at line : 2\n\n"
                   L"Error = inner\nIn file : \"Inner\" at line : 1\n\n");
     }},
    {"LoggedErrorIsWholeOrSaysItCouldNotBeRendered",
     [](sTry& on) {
         // This named failure is set before `arm` and makes attaching the sink raise an error,
         // whose log entry is the text under test.
         on.stage.recorder.faults.fail("IClassFactory::CreateInstance");
         const auto graph = createGraph();
         const auto sink = createAviSink(on.stage.file);
         // Throws away what the set-up logged, so that the later call returns only what attaching
         // wrote.
         on.takeLog();
         on.arm();
         EXPECT_NE(errorOf([&] { graph->attachFilter(sink.get()); }), nullptr);
         const std::string log = on.takeLog();
         // The entry may be missing altogether. If it is there, it must hold both message and
         // place, or the sentence that replaces them; one half alone fails.
         if (const size_t entry = log.find("AviSinkType(53) :"); entry != std::string::npos) {
             const std::string text = log.substr(entry);
             EXPECT_TRUE((contains(text, "\nError = Filter could not be built from CLSID.\n") &&
                          contains(text, "\nIn file : \"DShowFilter\" at line : 60\n")) ||
                         contains(text, "\nThe error could not be rendered for lack of memory.\n"))
                 << text;
         }
     }},
    {"FilterInAGraphHasItsName",
     [](sTry& on) {
         const auto graph = createGraph();
         const auto filter = create(CATEGORY_DShowFilterByCLSID, CLSID_NullRenderer);
         on.arm();
         graph->attachFilter(filter.get());
         FILTER_INFO info{};
         ASSERT_HRESULT_SUCCEEDED(innerInterface<IBaseFilter>(filter)->QueryFilterInfo(&info));
         // QueryFilterInfo hands out the graph with a reference that the caller must release;
         // adopting it does so.
         const tComPtr<IFilterGraph> manager = adopt(info.pGraph);
         EXPECT_EQ(adoptString(filter->getGraphName()), info.achName);
     }},
    {"ConnectedPinHandsOutItsType",
     [](sTry& on) {
         const auto graph = createGraph();
         const auto device = openCamera();
         const auto sink = create(CATEGORY_VideoRendererSinkType, GUID_NULL);
         ASSERT_TRUE(buildLine(*graph, {device, sink}));
         on.arm();
         tMediaTypePtr type;
         EXPECT_TRUE(inputOf(sink)->getMediaType(type.put()));
         EXPECT_TRUE(type && type->formattype == FORMAT_VideoInfo);
         int32_t width = 0;
         int32_t height = 0;
         EXPECT_TRUE(queryInterface<IDShowVideoRenderer>(sink)->getVideoSize(&width, &height));
         EXPECT_EQ(width, 64);
         EXPECT_EQ(height, 48);
     }},
    {"GrabberSinkHandsItsHandlerTheWholeType",
     [](sTry& on) {
         const auto graph = createGraph();
         const auto device = openCamera();
         const auto handler = makeObject<CTypeHandler>();
         const auto sink = createGrabberSink(handler.get());
         on.arm();
         if (buildLine(*graph, {device, sink})) {
             EXPECT_TRUE(handler->connected);
         }
         // Stands outside the check of `buildLine`, since the handler may have been given a type
         // even though the line was not completed.
         if (handler->connected) {
             EXPECT_EQ(handler->formatType, FORMAT_VideoInfo);
             EXPECT_GE(handler->formatLength, sizeof(VIDEOINFOHEADER));
         }
     }},
    {"SinkHandsOutItsTexts",
     [](sTry& on) {
         const auto sink = createAviSink(on.stage.file);
         on.arm();
         EXPECT_EQ(adoptString(queryInterface<IFileConfig>(sink)->getFileName()), on.stage.file.native());
         EXPECT_EQ(adoptString(queryInterface<IFileWriterSinkType>(sink)->getDefaultExtension()), L"avi");
         EXPECT_EQ(adoptString(sink->getGraphName()), L"FilterChain_");
     }},
    {"DeviceInfoIsWholeOrFalse",
     [](sTry& on) {
         const auto device = openCamera();
         on.arm();
         // Starts zeroed, so both text pointers are null if the call leaves them untouched. They
         // are taken over before `read` is looked at, which frees them on failure too.
         morvane_dll::sHVNVidCapDevInfo info{};
         const bool read = morvane_dll::getHVNDeviceInfo(*device, info);
         const tTaskMem<wchar_t> text(info.prop100Text);
         const tTaskMem<wchar_t> other(info.prop101Text);
         if (read) {
             EXPECT_EQ(win32_utils::toText(text.get()), std::wstring(260, L'x'));
         }
     }},
};

// GoogleTest finds this by the parameter's namespace and prints the scenario's name instead of the
// raw bytes of the struct.
void PrintTo(const sScenario& scenario, std::ostream* stream) {
    *stream << scenario.name;
}

// Each try starts and shuts down the library itself, in its own process, and leaves nothing behind.
class TextCopySweep : public CIsolatedTest, public testing::WithParamInterface<sScenario> {};

// A copy that could not be made is never handed out as the empty text, nor as no type.
TEST_P(TextCopySweep, WhicheverCopyFailsWhatComesBackIsWholeOrReportsIt) {
    child_tries::sweep([&](size_t number) {
        hvn_morvane::InitMorvane();
        // Lives outside the inner block because the count must outlast `faults`, which ends before
        // the library is shut down.
        size_t struck = 0;
        {
            // Only in the child: two rigs at a time would list each camera twice.
            CImportFaults faults({"CoTaskMemAlloc", "CoTaskMemRealloc"});
            // `arm` refers to `faults`, which is declared first and therefore outlives `one`.
            sTry one{.stage = {}, .arm = [&] { faults.fail(number); }, .takeLog = [&] { return takeLog(); }};
            one.stage.file = scratch / "sweep.avi";
            // Both handlers are empty because either exception is a valid way to report the
            // failure. Any other type goes on and is not accepted.
            try {
                GetParam().run(one);
            } catch (const std::bad_alloc&) {
            } catch (const IDShowError&) {
            }
            // Ends the failures before `one` is destroyed, so that tearing down the stage does not
            // run into them.
            faults.fail(CImportFaults::kNever);
            struck = faults.struck();
        }
        hvn_morvane::ShutDownMorvane();
        EXPECT_EQ(hvn_morvane::getMorvaneDLLRep_(), nullptr) << "objects of the library are still alive";
        return struck;
    });
}

// With the empty prefix a test is called, for example,
// TextCopySweep.WhicheverCopyFailsWhatComesBackIsWholeOrReportsIt/ErrorChainRendersWhole.
INSTANTIATE_TEST_SUITE_P(, TextCopySweep, testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
