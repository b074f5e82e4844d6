#pragma once

#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "rig/Camera.h"
#include "rig/Client.h"

// A test with a scratch folder and a HKEY_CURRENT_USER of its own, in which the library is set to log
// everything into a file. At its end no object of the rig or of the test may be alive.
class CIsolatedTest : public testing::Test {
protected:
    static constexpr const wchar_t* kVendorKey = L"Software\\Halvorne";
    static constexpr const wchar_t* kLogKey = L"Software\\Halvorne\\VN3.0";

    void SetUp() override;
    void TearDown() override;

    static void setRegistryValue(const wchar_t* key, const wchar_t* name, DWORD number);
    static void setRegistryValue(const wchar_t* key, const wchar_t* name, const std::wstring& text);

    // What has been logged since the last call, with plain line feeds.
    std::string takeLog();

    std::filesystem::path scratch;

private:
    tRegistryKey userRoot_;
    size_t logTaken_ = 0;
};

// The same inside a started library, whose last shut-down must release the module object. Anything made
// through the library belongs in local variables, which are gone by then.
class CLibraryTest : public CIsolatedTest {
protected:
    void SetUp() override;
    void TearDown() override;
};

std::string readFile(const std::filesystem::path& path);

// The folder of the test programs and of Morvane.dll.
std::filesystem::path binaryFolder();

// The error that `call` raises, outermost first, each as "code source:line message" with the code in
// hexadecimal and " <- " between them. Empty when it raises none. The platform's wording of an HRESULT stands
// in it as Wine gives it: "Error: 0x80004005".
std::string raisedBy(const std::function<void()>& call);

// For EXPECT_TRUE.
testing::AssertionResult contains(std::string_view text, std::string_view part);

// Log entries as the library writes them.
std::string framedEntry(std::string_view source, int line, std::string_view text);
std::string locatedNote(std::string_view source, int line, std::string_view text);

void PrintTo(const GUID& guid, std::ostream* stream);
