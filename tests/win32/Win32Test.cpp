#include <future>
#include <thread>

#include "tests/support/LibraryTest.h"
#include "win32/ModuleFile.h"
#include "win32/Mutex.h"
#include "win32/Registry.h"
#include "win32/ThreadHolder.h"

using namespace win32_utils;

namespace {

using Win32 = CIsolatedTest;

TEST_F(Win32, RegistryValuesOfTheWrongShapeAreNeitherOverrunNorHalfRead) {
    const auto store = [](DWORD type, std::string_view bytes) {
        RegSetKeyValueW(HKEY_CURRENT_USER, kVendorKey, L"Value", type, bytes.data(), bytes.size());
    };
    const auto number = [] { return readRegistryNumber(HKEY_CURRENT_USER, kVendorKey, L"Value"); };
    const auto text = [](DWORD room) {
        return readRegistryText(HKEY_CURRENT_USER, kVendorKey, L"Value", room);
    };
    using namespace std::string_view_literals;

    EXPECT_EQ(number(), std::nullopt);
    store(REG_BINARY, "\1\2\0\0"sv);
    EXPECT_EQ(number(), 0x201U);
    EXPECT_EQ(text(64), std::nullopt);
    for (const auto& [type, bytes] :
         {std::pair{REG_BINARY, "\1\2"sv}, {REG_QWORD, "12345678"sv}, {REG_SZ, "1\0\0\0"sv}}) {
        store(type, bytes);
        EXPECT_EQ(number(), std::nullopt) << type;
    }

    // No terminator, and just as long as the room.
    store(REG_SZ, "a\0b\0c\0X"sv.substr(0, 6));
    EXPECT_EQ(text(6), L"abc");
    EXPECT_EQ(text(4), std::nullopt);
}

TEST_F(Win32, TextsConvertBothWaysWithEmbeddedZeros) {
    const std::string narrow("\xC3\xA4\0\xF0\x9F\x93\xB7", 7);
    const std::wstring wide(L"\u00E4\0\U0001F4F7", 4);
    EXPECT_EQ(utf8ToWString(narrow), wide);
    EXPECT_EQ(wstringToUtf8(wide), narrow);
    EXPECT_EQ(utf8ToWString(""), L"");
}

TEST_F(Win32, FileVersionsAreReadFromTheResource) {
    EXPECT_EQ(getFileVersionString(binaryFolder() / "Morvane.dll"), L"3.1.0.0");
    EXPECT_EQ(getFileVersionString(getModuleFileName(nullptr)), L"");
}

TEST_F(Win32, AThreadCannotJoinItselfAndAnAbandonedMutexIsReported) {
    struct sBody {
        uint32_t run() {
            mutex.lock();
            locked.set_value();
            go.get_future().wait();
            joinedItself = holder.join();
            return 0;
        }
        CThreadHolder holder;
        CMutex mutex;
        std::promise<void> locked;
        std::promise<void> go;
        bool joinedItself = true;
    };
    const auto body = std::make_shared<sBody>();
    body->holder.start(std::make_shared<CThreadHolder::thread_str_templated_sptr_<sBody>>(body));
    body->locked.get_future().wait();
    EXPECT_FALSE(body->mutex.lock(0));
    body->go.set_value();

    EXPECT_TRUE(body->holder.join());
    EXPECT_FALSE(body->joinedItself);
    EXPECT_FALSE(body->mutex.lock(0));
    EXPECT_TRUE(body->mutex.lock(0));
    EXPECT_EQ(body.use_count(), 1);
}

}  // namespace
