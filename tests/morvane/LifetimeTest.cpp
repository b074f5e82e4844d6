#include <shlobj.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>

#include "tests/morvane/LibraryCopy.h"
#include "tests/plugins/PlugInIds.h"
#include "tests/support/ImportFaults.h"
#include "tests/support/LibraryTest.h"
#include "vnbase/api/IVideoCaptureDevice.h"

using namespace vnbase;
using namespace hvn_morvane;
namespace fs = std::filesystem;

namespace {

using Lifetime = CIsolatedTest;

bool isLoaded(const fs::path& path) {
    return GetModuleHandleW(path.c_str()) != nullptr;
}

size_t countModules(IDShowModuleRep& node) {
    struct sCounter final : CImplements<CUnknown, IDShowModuleEnum> {
        bool onModule(IDShowModuleRep*) override { return ++count; }
        bool onInterface(REFIID, IUnknown*) override { return false; }
        size_t count = 0;
    } counter;
    node.visitModules(&counter, nullptr);
    return counter.count;
}

std::wstring readVariable(const wchar_t* name) {
    wchar_t value[64] = {};
    GetEnvironmentVariableW(name, value, std::size(value));
    SetEnvironmentVariableW(name, nullptr);
    return value;
}

size_t countOf(std::string_view text, std::string_view part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != text.npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

// What the process passes to the debugger output while this object lives, heard as a debugger would.
class CDebuggerOutput {
public:
    CDebuggerOutput() : handler_(AddVectoredExceptionHandler(1, &hear)) { listener = this; }
    ~CDebuggerOutput() {
        RemoveVectoredExceptionHandler(handler_);
        listener = nullptr;
    }
    CDebuggerOutput(const CDebuggerOutput&) = delete;
    CDebuggerOutput& operator=(const CDebuggerOutput&) = delete;

    std::string text;

private:
    static constexpr DWORD kNarrowText = 0x40010006;
    static constexpr DWORD kWideText = 0x4001000A;

    static LONG CALLBACK hear(EXCEPTION_POINTERS* exception) {
        const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
        if (!listener || (record.ExceptionCode != kNarrowText && record.ExceptionCode != kWideText)) {
            return EXCEPTION_CONTINUE_SEARCH;
        }
        const auto piece = record.ExceptionInformation[1];
        listener->text += record.ExceptionCode == kNarrowText
                              ? std::string(reinterpret_cast<const char*>(piece))
                              : win32_utils::wstringToUtf8(reinterpret_cast<const wchar_t*>(piece));
        return EXCEPTION_CONTINUE_EXECUTION;
    }

    static inline CDebuggerOutput* listener = nullptr;
    const PVOID handler_;
};

// Runs a program of the test folder with these arguments and answers its exit code, or -1 when it did not end
// within half a minute.
long runProgram(const wchar_t* program, const std::wstring& arguments) {
    auto command = win32_utils::concat(L"\"", (binaryFolder() / program).c_str(), L"\" ", arguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &started)) {
        return -2;
    }
    const tHandle process(started.hProcess);
    const tHandle thread(started.hThread);
    DWORD exitCode = 0;
    if (WaitForSingleObject(process.get(), 30'000) != WAIT_OBJECT_0) {
        TerminateProcess(process.get(), 1);
        WaitForSingleObject(process.get(), 30'000);
        return -1;
    }
    GetExitCodeProcess(process.get(), &exitCode);
    return exitCode;
}

TEST_F(Lifetime, StartsAreCountedAndTheQueryAnswersNothingOutsideThem) {
    const auto expectShutDown = [] {
        EXPECT_EQ(getMorvaneDLLRep_(), nullptr);
        EXPECT_FALSE(rig::createGraph());
        EXPECT_TRUE(rig::listObjects(CATEGORY_FileWriterSinkType).empty());
        EXPECT_EQ(getMorvaneFactory().getTypeInfo(Morvane::IID_IVCDPropertyItem), nullptr);
    };
    expectShutDown();
    EXPECT_TRUE(testMorvaneInstall(false));

    InitMorvane();
    InitMorvane();
    ShutDownMorvane();
    EXPECT_TRUE(rig::createGraph());
    ShutDownMorvane();
    expectShutDown();

    // The count has no floor.
    ShutDownMorvane();
    InitMorvane();
    expectShutDown();
}

TEST_F(Lifetime, ALiveObjectHoldsTheLibraryUntilALaterShutDown) {
    InitMorvane();
    IDShowModuleRep* const root = getMorvaneDLLRep_();
    auto infos = rig::listObjects(CATEGORY_FileWriterSinkType);
    EXPECT_FALSE(root->canUnload());
    ShutDownMorvane();
    InitMorvane();
    EXPECT_EQ(getMorvaneDLLRep_(), root);

    infos.clear();
    ShutDownMorvane();
    EXPECT_EQ(getMorvaneDLLRep_(), nullptr);
}

TEST_F(Lifetime, AFailedStartKeepsItsCount) {
    // The resource type is stored as text, so the copy can be robbed of its type library.
    std::string image = readFile(binaryFolder() / "Morvane.dll");
    const std::string_view resourceType("T\0Y\0P\0E\0L\0I\0B", 13);
    image.at(image.rfind(resourceType)) = 'X';
    // Without a resource, Wine would look for the signature in the whole file.
    image.at(image.rfind("MSFT")) = 'X';
    std::ofstream(scratch / "Morvane.dll", std::ios::binary) << image;

    const sLibraryCopy library(scratch);
    EXPECT_TRUE(contains(raisedBy(library.init), "0 DispatchImpl:182 "));
    EXPECT_EQ(raisedBy(library.init), "");
    EXPECT_EQ(library.root(), nullptr);
    library.shutDown();
    library.shutDown();
    EXPECT_NE(raisedBy(library.init), "");
}

TEST_F(Lifetime, APlugInOutscoresTheLibraryLogsIntoItsLogAndStaysWhileItsObjectLives) {
    const fs::path plugIn = scratch / "Good.SCA";
    installPlugIn("Good", plugIn);
    const sLibraryCopy library(scratch);
    library.init();
    const std::string quoted = '"' + plugIn.string() + '"';
    EXPECT_TRUE(
        contains(takeLog(), "Trying to load : " + quoted + " using the funcname : \"getAdapterModuleRep\"\n" +
                                "Loaded DShow Module : " + quoted + " \nModule " + quoted + " bound.\n"));

    auto filter = library.create<IDShowFilter>(CATEGORY_InProcessObject, CLSID_MediaSampleGrabberSink);
    EXPECT_EQ(takeLog(), "The plug-in makes object 1\n");
    // On a tie the library keeps the request.
    auto graph = library.create<IDShowFilterGraph>(CATEGORY_InProcessObject, CLSID_DShowFilterGraph);
    ASSERT_TRUE(graph);
    graph->attachFilter(filter.get());
    EXPECT_EQ(win32_utils::adoptString(filter->getGraphName()), L"From the plug-in");
    graph.releaseInterface();
    EXPECT_EQ(filter->getFilterGraph(), nullptr);

    library.shutDown();
    EXPECT_TRUE(library.root() && isLoaded(plugIn));
    library.init();
    EXPECT_EQ(countModules(*library.root()), 2U);
    filter.releaseInterface();
    SetEnvironmentVariableW(L"MORVANE_PLUGIN_NODE", nullptr);
    library.shutDown();
    EXPECT_FALSE(library.root() || isLoaded(plugIn));
    EXPECT_NE(GetEnvironmentVariableW(L"MORVANE_PLUGIN_NODE", nullptr, 0), 0U) << "its node leaked";
    EXPECT_TRUE(contains(takeLog(), "Module " + quoted + " unbound.\n"));
}

TEST_F(Lifetime, BadPlugInsAreLoggedAndPassedOver) {
    for (const std::string kind : {"TooOld", "NoEntry", "NoNode"}) {
        installPlugIn(kind, scratch / (kind + ".vda"));
    }
    std::ofstream(scratch / "Text.vda") << "no program at all";
    installPlugIn("Good", scratch / "Good.pmx");
    const auto path = [&](const char* name) { return (scratch / name).string(); };
    const auto entry = [](int line, const std::string& text) {
        return framedEntry("DShowDLLModuleManager", line, text);
    };
    const std::string bindingFailures =
        entry(204, "Could not bind module : " + path("NoNode.vda") + "\n") +
        entry(213, "Could not bind module \"" + path("TooOld.vda") +
                       "\", because it has a older version then the loading library.\n");

    const sLibraryCopy library(scratch);
    library.init();
    EXPECT_EQ(countModules(*library.root()), 2U);
    EXPECT_FALSE(isLoaded(scratch / "NoEntry.vda"));
    const std::string log = takeLog();
    EXPECT_TRUE(contains(log, entry(124, "Could not load file \"" + path("Text.vda") + "\"\n")));
    EXPECT_TRUE(
        contains(log, entry(134, "Could not load the function \"getAdapterModuleRep\" from the module \"" +
                                     path("NoEntry.vda") + "\"\n")));
    EXPECT_TRUE(contains(log, bindingFailures));

    // While the library is held, a new start only offers binding again.
    auto held = library.create<IDShowFilter>(CATEGORY_InProcessObject, CLSID_MediaSampleGrabber);
    library.shutDown();
    takeLog();
    library.init();
    EXPECT_EQ(takeLog(), bindingFailures);
    EXPECT_EQ(countModules(*library.root()), 1U);
    held.releaseInterface();
    library.shutDown();
    EXPECT_FALSE(isLoaded(scratch / "TooOld.vda") || isLoaded(scratch / "NoNode.vda"));
}

TEST_F(Lifetime, TheSharedFolderIsSearchedUnlessAMarkerForbidsIt) {
    wchar_t commonFiles[MAX_PATH];
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, commonFiles, CSIDL_PROGRAM_FILES_COMMON, FALSE));
    const fs::path shared = fs::path(commonFiles) / "video device adapter" / "3.1" / "MorvaneTest.vda";
    fs::remove(shared);
    installPlugIn("Good", shared);
    installPlugIn("Good", scratch / "MorvaneTest.vda");

    const sLibraryCopy library(scratch);
    library.init();
    EXPECT_EQ(countModules(*library.root()), 3U);
    library.shutDown();

    std::ofstream(scratch / "force_local_vda.txt").close();
    library.init();
    EXPECT_EQ(countModules(*library.root()), 2U);
    library.shutDown();
    EXPECT_TRUE(contains(takeLog(), "Found force_local_vda.txt file, ignoring the global vda directory.\n"));
    fs::remove(shared);
}

// When the library can't tell its own path whole, a folder made from what it has would be the working
// directory or a guess. Plug-ins and markers lie in the working directory, beside the library and at the root
// of the drive, and a plug-in in the shared folder: none of them counts, and the default log file is made
// nowhere.
TEST_F(Lifetime, WithoutItsOwnPathTheLibraryLoadsNoPlugInAndMakesNoDefaultLogFile) {
    struct sCase {
        std::string name;
        bool cut;         // the path fills the buffer; otherwise the call fails
        bool defaultLog;  // the registry names the log file too briefly, so the default one is asked for
    };
    const sCase cases[] = {
        {"failed", false, false},
        {"failed, default log", false, true},
        {"cut", true, false},
        {"cut, default log", true, true},
    };
    wchar_t commonFiles[MAX_PATH];
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, commonFiles, CSIDL_PROGRAM_FILES_COMMON, FALSE));
    const fs::path shared = fs::path(commonFiles) / "video device adapter" / "3.1" / "MorvaneTest.vda";
    const fs::path rootMarker = scratch.root_path() / "force_local_vda.txt";
    const auto given = child_tries::argument();
    if (!given) {
        fs::remove(shared);
        installPlugIn("Good", shared);
        for (const sCase& tried : cases) {
            const auto outcome = child_tries::runThisTest(tried.name);
            EXPECT_EQ(outcome.exitCode, 0) << tried.name << "\n" << outcome.output;
        }
        fs::remove(rootMarker);
        fs::remove(shared);
        return;
    }
    const sCase& tried = *std::ranges::find(cases, *given, &sCase::name);

    const fs::path beside = scratch / "library";
    const fs::path working = scratch / "working";
    for (const fs::path& folder : {beside, working}) {
        installPlugIn("Good", folder / "Good.vda");
        std::ofstream(folder / "force_local_vda.txt").close();
    }
    std::ofstream(rootMarker).close();
    if (tried.defaultLog) {
        setRegistryValue(kLogKey, L"LibraryLogFileName", L"abc");
    }
    const auto before = fs::current_path();
    fs::current_path(working);
    const sLibraryCopy library(beside);
    std::string raised;
    size_t struck = 0;
    size_t modules = 0;
    std::string heard;
    {
        // Heard only here: a failed check goes to the debugger output too.
        CDebuggerOutput debugger;
        CImportFaults faults({"GetModuleFileNameW"}, library.module.get());
        faults.cutModuleFileName(tried.cut);
        // Every call but the first, which finds the type library.
        faults.fail(1, 1'000);
        raised = raisedBy(library.init);
        struck = faults.struck();
        modules = library.root() ? countModules(*library.root()) : 0;
        library.shutDown();
        heard = std::move(debugger.text);
    }
    fs::current_path(before);
    fs::remove(rootMarker);
    ASSERT_EQ(raised, "");
    EXPECT_GT(struck, 0U);
    EXPECT_EQ(modules, 1U);

    EXPECT_FALSE(isLoaded(working / "Good.vda") || isLoaded(beside / "Good.vda") || isLoaded(shared));
    EXPECT_FALSE(fs::exists(working / "debug_output.txt") || fs::exists(beside / "debug_output.txt"));
    const std::string note =
        framedEntry("MorvaneDLL", 31,
                    "Could not learn the library's own folder, so no plug-in modules are "
                    "loaded and no log file is made beside it.\n");
    const std::string log = takeLog();
    EXPECT_EQ(countOf(log, "Trying to load"), 0U) << log;
    EXPECT_EQ(countOf(log, "force_local_vda.txt"), 0U) << log;
    if (tried.defaultLog) {
        EXPECT_EQ(log, "");
        EXPECT_EQ(countOf(heard, note), 1U) << heard;
        EXPECT_EQ(countOf(heard, "Trace file at"), 0U) << heard;
    } else {
        EXPECT_EQ(countOf(log, note), 1U) << log;
        EXPECT_EQ(countOf(heard, note), 0U) << heard;
    }
}

TEST_F(Lifetime, UnloadingWithoutAShutDownEndsTheLogAndFreesThePlugIns) {
    installPlugIn("Good", scratch / "Good.vda");
    sLibraryCopy library(scratch);
    library.init();
    EXPECT_TRUE(library.create<IDShowFilterGraph>(CATEGORY_InProcessObject, CLSID_DShowFilterGraph));
    library.module.reset();
    EXPECT_FALSE(isLoaded(library.path) || isLoaded(scratch / "Good.vda"));
    EXPECT_TRUE(contains(takeLog(), "\nSession ended : "));
}

TEST_F(Lifetime, AProcessEndsCleanlyWithAGraphStillStreaming) {
    installPlugIn("Good", scratch / "Good.vda");
    for (const wchar_t* ending : {L"exit", L"unload"}) {
        EXPECT_EQ(
            runProgram(L"careless_host.exe", win32_utils::concat(L"\"", scratch.c_str(), L"\" ", ending)), 0)
            << ending;
    }
    rig::CListedFilter::purge();
}

// A factory that joins its thread, a node kept in a static and taken out of the tree as the file goes, a
// plain C node that faults any call after that, an error kept across the end: the process ends well either
// way.
TEST_F(Lifetime, AProcessWithEveryKindOfPlugInEndsInOrderOrAbruptly) {
    for (const char* kind : {"Good", "Raises", "Joins", "Settings", "Static", "PlainC"}) {
        installPlugIn(kind, scratch / (std::string(kind) + ".vda"));
    }
    for (const wchar_t* ending : {L"order", L"abrupt"}) {
        EXPECT_EQ(runProgram(L"plugin_host.exe", win32_utils::concat(L"\"", scratch.c_str(), L"\" ", ending)),
                  0)
            << ending;
    }
}

// Caught while a guard's shut-down unwinds, or kept as a clone, an error holds the plug-in that made it.
TEST_F(Lifetime, AnErrorFromAPlugInHoldsItsFileWhileItLives) {
    const fs::path plugIn = scratch / "Raises.vda";
    installPlugIn("Raises", plugIn);
    const sLibraryCopy library(scratch);
    tComPtr<IDShowError> kept;
    try {
        const struct sGuard {
            ~sGuard() { library.shutDown(); }
            const sLibraryCopy& library;
        } guard{library};
        library.init();
        library.create<IUnknown>(CATEGORY_InProcessObject, kPlugInRaisesClass);
    } catch (const IDShowError& error) {
        EXPECT_TRUE(isLoaded(plugIn));
        EXPECT_EQ(win32_utils::adoptString(error.getMessage()), L"The plug-in refuses.");
        kept = adopt(error.clone());
    }
    ASSERT_TRUE(kept);
    library.init();
    library.shutDown();
    EXPECT_TRUE(library.root() && isLoaded(plugIn));
    EXPECT_EQ(kept->getCode(), 0x90001U);
    EXPECT_EQ(win32_utils::adoptString(kept->getSourceFile()), L"PlugIn");

    kept.releaseInterface();
    library.init();
    library.shutDown();
    EXPECT_FALSE(library.root() || isLoaded(plugIn));
}

// The plug-in's file is freed and loaded again each time, and its runtime with it.
TEST_F(Lifetime, RestartingAPlugInThatThrowsCostsTheProcessNoTlsSlotAndNoMemory) {
    installPlugIn("Raises", scratch / "Raises.vda");
    const sLibraryCopy library(scratch);
    const auto round = [&] {
        library.init();
        EXPECT_NE(raisedBy([&] { library.create<IUnknown>(CATEGORY_InProcessObject, kPlugInRaisesClass); }),
                  "");
        library.shutDown();
    };
    const auto freeSlots = [] {
        std::vector<DWORD> taken;
        for (DWORD index; (index = TlsAlloc()) != TLS_OUT_OF_INDEXES;) {
            taken.push_back(index);
        }
        std::ranges::for_each(taken, TlsFree);
        return taken.size();
    };
    round();
    const size_t before = freeSlots();
    const double heap = heapBytesInUse();
    // The runtime of each load used to leave about 1 KB behind; the heap may grow once by a few pages.
    for (int i = 0; i < 100; ++i) {
        round();
    }
    EXPECT_EQ(freeSlots(), before);
    EXPECT_LT(heapBytesInUse() - heap, 32 * 1024);
}

// Also when the library itself is held by a live object.
TEST_F(Lifetime, APlugInsItemCreatorsLeaveTheCategoryMapWithIt) {
    const fs::path plugIn = scratch / "Settings.vda";
    installPlugIn("Settings", plugIn);
    const rig::CCamera camera;
    const sLibraryCopy library(scratch);
    library.init();
    auto device = library.openFirstCamera();
    ASSERT_TRUE(device);
    readVariable(L"MORVANE_PLUGIN_CREATOR");
    EXPECT_TRUE(adopt(device->getVCDPropertyItems()));
    EXPECT_EQ(readVariable(L"MORVANE_PLUGIN_CREATOR"), L"called");

    library.shutDown();
    EXPECT_TRUE(library.root());
    EXPECT_FALSE(isLoaded(plugIn));
    EXPECT_TRUE(adopt(device->getVCDPropertyItems()));
    EXPECT_EQ(readVariable(L"MORVANE_PLUGIN_CREATOR"), L"");

    device.releaseInterface();
    library.init();
    library.shutDown();
    EXPECT_EQ(library.root(), nullptr);
    rig::CListedFilter::purge();
}

// Two programs in one process, each with a copy of the library of its own, and one plug-in file beside both.
class TwoCopies : public CIsolatedTest {
protected:
    // Each copy logs into a file of its own.
    void start(const sLibraryCopy& library, const std::string& log) {
        setRegistryValue(kLogKey, L"LibraryLogFileName", scratch / log);
        library.init();
    }
    // What has been logged into that file since the last call, with plain line feeds.
    std::string takeLog(const std::string& log) {
        std::string text = readFile(scratch / log);
        text.erase(0, std::exchange(taken_[log], text.size()));
        std::erase(text, '\r');
        return text;
    }

    static tComPtr<IDShowFilter> makeFilter(const sLibraryCopy& library) {
        return library.create<IDShowFilter>(CATEGORY_InProcessObject, CLSID_MediaSampleGrabberSink);
    }

private:
    std::map<std::string, size_t> taken_;
};

// The copy that bound last leaves, whether it shuts down first or is only freed: the plug-in still makes its
// objects for the other one, and logs into that one's log.
TEST_F(TwoCopies, ThePlugInServesAndLogsForTheCopyThatStays) {
    const fs::path plugIn = scratch / "Good.vda";
    installPlugIn("Good", plugIn);
    for (const bool shutsDown : {true, false}) {
        SCOPED_TRACE(shutsDown ? "shut down, then freed" : "freed");
        const std::string log = shutsDown ? "first-shut.txt" : "first-freed.txt";
        const sLibraryCopy first(scratch);
        std::optional<sLibraryCopy> second(std::in_place, scratch, "Second.dll");
        start(first, log);
        start(*second, "second.txt");
        if (shutsDown) {
            second->shutDown();
            EXPECT_EQ(second->root(), nullptr);
        }
        second.reset();

        takeLog(log);
        auto filter = makeFilter(first);
        EXPECT_EQ(takeLog(log), "The plug-in makes object 1\n");
        ASSERT_TRUE(filter);
        EXPECT_EQ(std::pair(filter->getInputPinCount(), filter->getOutputPinCount()), std::pair(1U, 1U));
        filter.releaseInterface();
        first.shutDown();
        EXPECT_FALSE(first.root() || isLoaded(plugIn));
    }
}

TEST_F(TwoCopies, EachShutsDownOnceNothingOfEitherIsAlive) {
    const fs::path plugIn = scratch / "Good.vda";
    installPlugIn("Good", plugIn);
    const sLibraryCopy first(scratch);
    const sLibraryCopy second(scratch, "Second.dll");
    start(first, "first.txt");
    start(second, "second.txt");

    // Made by the plug-in's node under the first copy, from a filter of the second.
    auto filter = makeFilter(first);
    first.shutDown();
    second.shutDown();
    EXPECT_TRUE(first.root() && second.root());
    filter.releaseInterface();

    first.init();
    first.shutDown();
    EXPECT_EQ(first.root(), nullptr);
    EXPECT_TRUE(isLoaded(plugIn));
    // The plug-in's log stays with the copy that is left.
    second.init();
    takeLog("second.txt");
    EXPECT_TRUE(makeFilter(second));
    EXPECT_EQ(takeLog("second.txt"), "The plug-in makes object 1\n");
    second.shutDown();
    EXPECT_FALSE(second.root() || isLoaded(plugIn));
}

}  // namespace
