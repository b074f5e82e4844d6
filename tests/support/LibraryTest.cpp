/*
 * Gives a test an empty scratch folder and a private registry root, then reads back what the
 * library logged. The base set-up comes first because it redirects HKEY_CURRENT_USER and writes
 * the log settings before the library starts. Tear-down runs the other way: the library shuts down
 * and its module object is checked, then the redirection is lifted and live objects are counted.
 */
#include "tests/support/LibraryTest.h"

#include <fstream>
#include <sstream>

#include "win32/ModuleFile.h"

using namespace win32_utils;

namespace {

constexpr const wchar_t* kPrivateUserRoot = L"Software\\MorvaneTests";

std::string describe(const vnbase::IDShowError& error) {
    std::ostringstream text;
    text << std::hex << error.getCode() << std::dec << ' '
         << wstringToUtf8(adoptString(error.getSourceFile())) << ':' << error.getLine() << ' '
         << wstringToUtf8(adoptString(error.getMessage()));
    if (const auto inner = adopt(error.getInnerError())) {
        text << " <- " << describe(*inner);
    }
    return text.str();
}

}  // namespace

void CIsolatedTest::SetUp() {
    scratch = std::filesystem::temp_directory_path() / "MorvaneTests";
    std::filesystem::remove_all(scratch);
    std::filesystem::create_directories(scratch);

    // Must run before the override, or the path would be looked up inside the private root. The
    // result is ignored because a first run has nothing to delete.
    RegDeleteTreeW(HKEY_CURRENT_USER, kPrivateUserRoot);
    ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, kPrivateUserRoot, userRoot_.put()), ERROR_SUCCESS);
    ASSERT_EQ(RegOverridePredefKey(HKEY_CURRENT_USER, userRoot_.get()), ERROR_SUCCESS);
    setRegistryValue(kLogKey, L"LibraryLogLevel", 80);
    setRegistryValue(kLogKey, L"LibraryLogFile", 1);
    setRegistryValue(kLogKey, L"LibraryLogFileName", scratch / "log.txt");
}

void CIsolatedTest::TearDown() {
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    EXPECT_EQ(CBaseObject::ObjectsActive(), 0) << "objects of the rig or of the test are still alive";
}

void CIsolatedTest::setRegistryValue(const wchar_t* key, const wchar_t* name, DWORD number) {
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key, name, REG_DWORD, &number, sizeof number),
              ERROR_SUCCESS);
}

void CIsolatedTest::setRegistryValue(const wchar_t* key, const wchar_t* name, const std::wstring& text) {
    // The size is in bytes and includes the terminating null: two characters take (2 + 1) * 2 = 6.
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key, name, REG_SZ, text.c_str(),
                              (text.size() + 1) * sizeof(wchar_t)),
              ERROR_SUCCESS);
}

std::string CIsolatedTest::takeLog() {
    std::string log = readFile(scratch / "log.txt");
    // The offset counts raw bytes, so it is noted before the carriage returns go. With 100 bytes
    // taken earlier and 140 now in the file, the first 100 are erased and 140 is remembered.
    log.erase(0, std::exchange(logTaken_, log.size()));
    std::erase(log, '\r');
    return log;
}

void CLibraryTest::SetUp() {
    CIsolatedTest::SetUp();
    hvn_morvane::InitMorvane();
    // Drops what the start itself logged, so that a test sees only later entries.
    takeLog();
}

void CLibraryTest::TearDown() {
    hvn_morvane::ShutDownMorvane();
    EXPECT_EQ(hvn_morvane::getMorvaneDLLRep_(), nullptr) << "objects of the library are still alive";
    CIsolatedTest::TearDown();
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

std::filesystem::path binaryFolder() {
    return getModuleFolder(nullptr);
}

std::string raisedBy(const std::function<void()>& call) {
    try {
        call();
        return {};
    } catch (const vnbase::IDShowError& error) {
        return describe(error);
    }
}

testing::AssertionResult contains(std::string_view text, std::string_view part) {
    return testing::AssertionResult(text.find(part) != text.npos) << "looked for\n"
                                                                  << part << "\nin\n"
                                                                  << text;
}

std::string locatedNote(std::string_view source, int line, std::string_view text) {
    return std::string(source) + "(" + std::to_string(line) + ") :\t" + std::string(text);
}

std::string framedEntry(std::string_view source, int line, std::string_view text) {
    const std::string frame = "\n" + std::string(27, '-') + "\n";
    return frame + locatedNote(source, line, text) + frame;
}

// Stands in the global namespace, as GUID does, so that GoogleTest finds it by argument-dependent
// lookup.
void PrintTo(const GUID& guid, std::ostream* stream) {
    *stream << wstringToUtf8(guidToString(guid));
}
