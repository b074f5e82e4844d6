/*
 * Checks that errors with causes survive their catch clauses, render in the right order and are
 * released exactly once. Errors are raised, caught and cloned into smart pointers, and each can be
 * handed on as the cause of the next. Chains mix errors of the library, of the test's own copy of
 * the base library and of a caller's class. Live counts and release counts then show who still
 * holds what.
 */
#include <functional>

#include "tests/support/LibraryTest.h"
#include "vnbase/automation/TypeLib.h"
#include "vnbase/error/DShowError.h"
#include "vnbase/error/Errors.h"
#include "win32/ThreadHolder.h"

using namespace vnbase;
using hvn_morvane::raise_morvaneerror;

namespace {

const unsigned short* utf16(const wchar_t* text) {
    // Both types are 16 bits wide on Windows, so only the pointer type changes.
    return reinterpret_cast<const unsigned short*>(text);
}

template <class Call>
tComPtr<IDShowError> keepErrorOf(Call call) {
    try {
        call();
    } catch (IDShowError& error) {
        // The caught object ends with its catch clause, so a clone is kept. The clone comes with a
        // reference that adopt takes over without adding another.
        return adopt(error.clone());
    }
    return nullptr;
}

// What a front end does that keeps each attempt's error as the cause of the next: the newest comes first.
tComPtr<IDShowError> retries(uint32_t count) {
    tComPtr<IDShowError> last;
    for (uint32_t attempt = 1; attempt <= count; ++attempt) {
        // The previous error is passed as the cause before the result replaces it, and the new
        // error holds it from then on. The attempt serves as line number, so the rendered text
        // shows the order.
        last = keepErrorOf([&] { raise_morvaneerror(utf16(L"retry"), 4, "Front", attempt, last.get()); });
    }
    return last;
}

// Runs `work` on a thread with the stack size that the program gives every thread, and answers whether it got
// to its end: a thread that runs out of stack ends there.
bool ranOnThreadWithDefaultStack(std::function<void()> work) {
    struct sBody : win32_utils::CThreadHolder::thread_str_ {
        explicit sBody(std::function<void()> work) : work(std::move(work)) {}
        uint32_t run() override {
            work();
            done = true;
            return 0;
        }
        std::function<void()> work;
        std::atomic<bool> done = false;
    };
    const auto body = std::make_shared<sBody>(std::move(work));
    win32_utils::CThreadHolder thread;
    thread.start(body);
    // The flag is set only after the work returns, so a thread that ended early answers false even
    // when the join succeeds.
    return thread.join() && body->done;
}

// A caller's own error around a cause. It counts for this test how often it is released.
class CCallerError : public IDShowError {
public:
    // An object starts with one reference, which belongs to whoever calls new. The counter is the
    // test's variable, shared with clones, and must outlive them all.
    CCallerError(tComPtr<IDShowError> inner, int& releases) : inner_(std::move(inner)), releases_(releases) {}

    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override {
        // Counts each call, not just the last one that deletes the object.
        ++releases_;
        if (--references_ == 0) {
            delete this;
            return 0;
        }
        return references_;
    }
    uint32_t getLine() const override { return 7; }
    uint32_t getCode() const override { return 0x20005; }
    IDShowError* clone() const override { return new CCallerError(inner_, releases_); }
    wchar_t* getSourceFile() const override { return nullptr; }
    wchar_t* getMessage() const override { return win32_utils::wstringToCoTaskMem(L"caller"); }
    // Hands out a reference of its own, which the caller must release.
    IDShowError* getInnerError() const override { return inner_.share(); }

private:
    virtual ~CCallerError() = default;

    const tComPtr<IDShowError> inner_;
    int& releases_;
    ULONG references_ = 1;
};

TEST(Errors, AChainRaisedInTheLibraryOutlivesItsCatchClausesAndRendersOutermostFirst) {
    const auto middle = keepErrorOf([] {
        try {
            raise_morvaneerror(nullptr, 1, "ab", 10, nullptr);
        } catch (IDShowError& cause) {
            // The cause is raised from inside its own catch clause, so the new error has to keep
            // it alive beyond that clause. The source name is UTF-8 and must come out as one wide
            // character for the two bytes C3 BC.
            raise_morvaneerror(utf16(L"middle"), 2, "Gr\xC3\xBCn", 20, cause);
        }
    });
    const auto outer =
        keepErrorOf([&] { raise_morvaneerror(utf16(L"outer"), 0x70001, "Top", 30, middle.get()); });
    ASSERT_TRUE(outer);
    EXPECT_EQ(outer->getCode(), 0x70001U);
    EXPECT_EQ(adopt(outer->getInnerError()), middle);
    // A null message stays null here but renders as an empty text after "Error = ".
    EXPECT_EQ(adopt(middle->getInnerError())->getMessage(), nullptr);
    EXPECT_FALSE(queryInterface<IPersist>(outer));

    EXPECT_EQ(formatError(outer.get(), true, true),
              L"Error = outer\nIn file : \"Top\" at line : 30\n\n"
              L"Error = middle\nIn file : \"Gr\u00FCn\" at line : 20\n\n"
              L"Error = \n\n");
    EXPECT_EQ(formatError(outer.get(), true, false), L"Error = outer\n\nError = middle\n\nError = \n\n");
    EXPECT_EQ(formatError(outer.get(), false, true), L"Error = outer\nIn file : \"Top\" at line : 30\n\n");
    EXPECT_EQ(formatError(outer.get(), false, false), L"Error = outer\n\n");
    EXPECT_EQ(formatError(nullptr, true, true), L"");
}

TEST(Errors, AChainOfManyCausesRendersAndIsReleasedOnAThreadWithTheDefaultStack) {
    constexpr uint32_t kCauses = 200'000;
    std::wstring text;
    // The chain is a temporary inside the work, so it is built, rendered and released on that
    // thread. Going one call deeper for each of 200,000 causes would exhaust its stack.
    EXPECT_TRUE(ranOnThreadWithDefaultStack([&] { text = formatError(retries(kCauses).get(), true, true); }));

    const std::wstring block = L"Error = retry\nIn file : \"Front\" at line : ";
    EXPECT_TRUE(text.starts_with(block + L"200000\n\nError = retry\n"));
    EXPECT_TRUE(text.ends_with(block + L"2\n\n" + block + L"1\n\n"));
    size_t blocks = 0;
    // Moves on by the length of the block, so each one is counted once.
    for (size_t at = text.find(block); at != std::wstring::npos; at = text.find(block, at + block.size())) {
        ++blocks;
    }
    EXPECT_EQ(blocks, kCauses);
}

// The test's own copy of the base library counts the errors that it makes, as a plug-in's copy does; an error
// of the library's copy or of the caller stands in the chain as one of another module.
TEST(Errors, ReleasingAChainLeavesEveryCauseThatIsHeldElsewhereAndReleasesOthersOnce) {
    const long before = CDShowError::countLive();
    const auto live = [&] { return CDShowError::countLive() - before; };
    const auto own = [](const wchar_t* message, IDShowError* inner) {
        return keepErrorOf([&] { raiseError(message, 4, "Own", 1, inner); });
    };

    // The inner temporaries let go at the end of this statement; from then on first holds middle,
    // and middle holds root.
    auto first = own(L"first", own(L"middle", own(L"root", nullptr).get()).get());
    auto held = adopt(first->getInnerError());
    auto second = own(L"second", held.get());
    // First, middle, root and second. Releasing first leaves three, because held and second both
    // still refer to middle.
    EXPECT_EQ(live(), 4);
    first.releaseInterface();
    EXPECT_EQ(live(), 3);
    // Second is now the only holder of middle, so the two causes must still render.
    held.releaseInterface();
    EXPECT_EQ(formatError(second.get(), true, false),
              L"Error = second\n\nError = middle\n\nError = root\n\n");
    second.releaseInterface();
    EXPECT_EQ(live(), 0);

    int callerReleases = 0;
    tComPtr<IDShowError> outer;
    {
        const auto library = keepErrorOf(
            [&] { raise_morvaneerror(utf16(L"library"), 4, "Lib", 2, own(L"innermost", nullptr).get()); });
        outer = own(L"outer", adopt<IDShowError>(new CCallerError(library, callerReleases)).get());
    }
    // Only outer and innermost count here; the library's error and the caller's are not made by
    // this copy.
    EXPECT_EQ(live(), 2);
    EXPECT_EQ(formatError(outer.get(), true, false),
              L"Error = outer\n\nError = caller\n\nError = library\n\nError = innermost\n\n");
    // Building the chain already released the caller's error at times, so the count is compared
    // with this moment: the chain must give up exactly one more reference.
    const int releasesBefore = callerReleases;
    outer.releaseInterface();
    EXPECT_EQ(callerReleases, releasesBefore + 1);
    EXPECT_EQ(live(), 0);
}

TEST(Errors, AFileWithoutATypeLibraryIsNamed) {
    // The text stops at 0x8, the first digit of a failing HRESULT, so the exact code is left open.
    EXPECT_TRUE(contains(
        raisedBy([] { CTypeLib(L"C:\\none.dll"); }),
        "0 DispatchImpl:182 Loading a TLB from a resource file failed.The file \"C:\\none.dll\" does either "
        "not exist or does not contain a type library. COM Error = Error: 0x8"));
}

}  // namespace
