#include <regex>

#include "rig/Client.h"
#include "tests/morvane/LibraryCopy.h"
#include "tests/support/ImportFaults.h"
#include "tests/support/LibraryTest.h"
#include "vnbase/log/Log.h"

using namespace vnbase;
using namespace hvn_morvane;

namespace {

class Log : public CIsolatedTest {
protected:
    static ILogUtil& logUtil() {
        return *static_cast<ILogUtil*>(getMorvaneDLLRep_()->getInterface(iidOf<ILogUtil>()));
    }

    // With each date and time replaced by a star.
    std::string logOfOneStart() {
        InitMorvane();
        ShutDownMorvane();
        return std::regex_replace(takeLog(), std::regex(R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d)"), "*");
    }

    static void removeValue(const wchar_t* name) { RegDeleteKeyValueW(HKEY_CURRENT_USER, kLogKey, name); }
};

TEST_F(Log, TheLevelWordChoosesTheLines) {
    const auto before = std::filesystem::current_path();
    const auto folder = scratch / L"Gr\u00FCn \u0416\u65E5";
    std::filesystem::create_directory(folder);
    std::filesystem::current_path(folder);

    const std::string start = "\nSession started : *\n\n";
    const std::string details = win32_utils::wstringToUtf8(
        win32_utils::concat(L"Current working dir at : ", folder.c_str(), L"\nLoaded file : ",
                            binaryFolder().c_str(), L"Morvane.dll Version : 3.1.0.0\n"));
    const std::string end = "\nSession ended : *\n\n";
    const std::pair<DWORD, std::string> cases[] = {
        {0, ""},           {0xFFFFFFFF, end},           {47, end},
        {48, start + end}, {64, start + details + end}, {0x20010, details + end},
    };
    for (const auto& [levelWord, expected] : cases) {
        setRegistryValue(kLogKey, L"LibraryLogLevel", levelWord);
        EXPECT_EQ(logOfOneStart(), expected) << levelWord;
    }
    std::filesystem::current_path(before);
    EXPECT_TRUE(contains(readFile(scratch / "log.txt"), "\r\nSession ended"));
}

TEST_F(Log, TheOlderFileSwitchCountsOnlyWithoutTheNewerAndAShortNameMeansTheDefaultFile) {
    setRegistryValue(kLogKey, L"dbgOutputFile", 1);
    setRegistryValue(kLogKey, L"LibraryLogFile", 0);
    EXPECT_EQ(logOfOneStart(), "");
    removeValue(L"LibraryLogFile");
    EXPECT_NE(logOfOneStart(), "");

    setRegistryValue(kLogKey, L"LibraryLogFileName", L"abc");
    const sLibraryCopy library(scratch);
    library.init();
    library.shutDown();
    EXPECT_TRUE(contains(readFile(scratch / "debug_output.txt"), "Session started"));
}

TEST_F(Log, WithoutAnOutputTheGateIsClosedAndDebuggerOutputNeedsExactlyOne) {
    removeValue(L"LibraryLogFile");
    removeValue(L"LibraryLogLevel");
    for (const auto& [debugOut, level] : {std::pair{0xFFFFFFFFU, 0U}, {2U, 0U}, {1U, 16U}}) {
        setRegistryValue(kLogKey, L"LibraryLogDebugOut", debugOut);
        InitMorvane();
        EXPECT_EQ(logUtil().getLevel(), level) << debugOut;
        ShutDownMorvane();
    }
}

TEST_F(Log, PiecesAreWrittenAsTheyAreAndANewLevelActsAtOnce) {
    InitMorvane();
    takeLog();
    setLogTarget(&logUtil());
    logText<kLogInformation>("100%s \xC3\xA4 ", L"%d ", -5, " ", 0x80000000U, " ", IID_IUnknown);
    logUtil().setLevel(kLogNotes | kLogFlagAdapterFolder);
    logText<kLogInformation>("too chatty");
    logText<kLogInformation, kLogFlagAdapterFolder>("!");
    setLogTarget(nullptr);
    getLogStream() << "nowhere";
    EXPECT_EQ(takeLog(), "100%s \xC3\xA4 %d -5 2147483648 {00000000-0000-0000-C000-000000000046}!");
    ShutDownMorvane();
}

// Each try fails one of the library's allocations while it logs: the start, a long piece written straight to
// the log, and the event thread's lines of a graph. Nothing raises, and what is written is whole.
TEST_F(Log, NothingIsLostOrRaisedWhileMemoryRunsOut) {
    const std::wstring piece =
        L"A piece of text much longer than a string keeps in itself \u00E4\U0001F600\n";
    const std::string start = win32_utils::wstringToUtf8(
        win32_utils::concat(L"Current working dir at : ", std::filesystem::current_path().c_str(),
                            L"\nLoaded file : ", binaryFolder().c_str(), L"Morvane.dll Version : 3.1.0.0\n"));
    child_tries::sweep([&](size_t attempt) {
        CImportFaults faults(CImportFaults::kAllocations);
        faults.fail(attempt);
        bool started = false;
        try {
            InitMorvane();
            started = true;
            logUtil().write(piece.c_str());
            (void)rig::createGraph();
        } catch (const std::bad_alloc&) {
        } catch (const IDShowError&) {
        }
        faults.fail(CImportFaults::kNever);
        if (started) {
            ShutDownMorvane();
        }
        const std::string log = takeLog();
        if (started) {
            EXPECT_TRUE(contains(log, win32_utils::wstringToUtf8(piece))) << faults.firstStruck();
            EXPECT_TRUE(contains(log, "\nSession ended : ")) << faults.firstStruck();
            EXPECT_TRUE(contains(log, start) || log.find("Current working") == log.npos) << log;
        }
        if (contains(log, " CMediaEvent Thread started\n")) {
            EXPECT_TRUE(contains(log, " CMediaEvent Thread ended\n")) << faults.firstStruck();
        }
        return faults.struck();
    });
}

}  // namespace
