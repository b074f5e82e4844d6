#include <future>
#include <thread>

#include "tests/support/ImportFaults.h"
#include "tests/support/LibraryTest.h"
#include "win32/Event.h"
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

// Until `run` waits have failed, or for five seconds.
void awaitFailures(const CImportFaults& faults, size_t run) {
    for (const ULONGLONG deadline = GetTickCount64() + 5'000;
         faults.struck() < run && GetTickCount64() < deadline;) {
        Sleep(1);
    }
}

TEST_F(Win32, FailedWaitsAreTriedAgainUntilTheMutexIsHeldOrTheThreadHasEnded) {
    // The utilities are linked into this program, so it is its own imports that fail.
    CImportFaults faults({"MsgWaitForMultipleObjects"}, GetModuleHandleW(nullptr));
    ASSERT_EQ(faults.hooked().size(), 1U);
    for (const size_t run : {1, 3}) {
        CMutex mutex;
        std::atomic<bool> released = false;
        std::promise<void> held;
        std::promise<void> failing;
        std::thread owner([&] {
            mutex.lock();
            held.set_value();
            failing.get_future().wait();
            awaitFailures(faults, run);
            released = true;
            mutex.unlock();
        });
        held.get_future().wait();
        faults.fail(0, run);
        failing.set_value();
        const bool locked = mutex.lock();
        EXPECT_TRUE(locked) << run;
        EXPECT_TRUE(released) << run;
        owner.join();
        mutex.unlock();

        struct sBody {
            uint32_t run() { return WaitForSingleObject(go.handle(), 10'000); }
            CEvent go{true, false};
        };
        const auto body = std::make_shared<sBody>();
        CThreadHolder holder;
        holder.start(std::make_shared<CThreadHolder::thread_str_templated_sptr_<sBody>>(body));
        faults.fail(0, run);
        const auto going = std::async(std::launch::async, [&] {
            awaitFailures(faults, run);
            body->go.set();
        });
        EXPECT_TRUE(holder.join()) << run;
        EXPECT_EQ(faults.struck(), run);
    }
}

TEST_F(Win32, AcquiringGivesUpWhenWaitsKeepFailingAndLeavesTheMutexFree) {
    CImportFaults faults({"MsgWaitForMultipleObjects"}, GetModuleHandleW(nullptr));
    CMutex mutex;
    faults.fail(0, 1'000);
    EXPECT_FALSE(mutex.acquire());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(faults.struck(), CMutex::kRetries + 1);
    faults.fail(CImportFaults::kNever);
    EXPECT_TRUE(
        std::async(std::launch::async, [&] { return mutex.lock(0) && (mutex.unlock(), true); }).get());

    faults.fail(0, CMutex::kRetries);
    EXPECT_TRUE(mutex.acquire());
    mutex.unlock();
}

}  // namespace
