#pragma once

#include <windows.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

// Makes calls that Morvane.dll makes to system functions fail, one at a time or in a run, as the system fails
// them: the addresses in the library's import table are replaced while the object lives. Calls that the test,
// the rig, the plug-ins or the system make are not touched.
//
// Counting starts at `fail`; before it, and after `fail(kNever)`, every call goes through and none is
// counted.
class CImportFaults {
public:
    static constexpr size_t kNever = SIZE_MAX;

    // Every allocator that the library calls: the C runtime's (and with it operator new), the task
    // allocator's and the automation strings'.
    static const std::vector<std::string_view> kAllocations;
    static const std::vector<std::string_view> kWaits;

    // Hooks each of `functions` that `module` imports, by name. A name that the library does not import is
    // passed over; a name that this class does not know how to fail throws std::invalid_argument. One object
    // at a time.
    explicit CImportFaults(std::vector<std::string_view> functions, HMODULE module = library());
    ~CImportFaults();
    CImportFaults(const CImportFaults&) = delete;
    CImportFaults& operator=(const CImportFaults&) = delete;

    // From now on, the calls counted `first` to `first + count - 1` (0 is the next one) fail. Resets the
    // counts; `fail(kNever)` only stops failing and counting, and keeps them.
    void fail(size_t first, size_t count = 1);

    // From now on, each counted call fails with a chance of 1 in `oneIn`: whether the Nth call fails follows
    // from N and `seed` alone, whichever thread makes it. Resets the counts, as `fail` does, which also ends
    // it.
    void failAtRandom(uint64_t seed, size_t oneIn);

    // A call that would fail goes through when `spare` answers true for where it came from: the return
    // addresses of its stack, innermost first. It still counts. For a caller that can't take a failure that
    // it is handed, such as one of the system's own.
    void spareWhen(std::function<bool(std::span<void* const> stack)> spare) { spare_ = std::move(spare); }

    // GetModuleFileNameW then fails as for a path that fills the buffer: it writes as much as fits, cut and
    // terminated, and answers the buffer's size with ERROR_INSUFFICIENT_BUFFER. Otherwise it answers 0.
    void cutModuleFileName(bool cut) { cutPath_ = cut; }

    // Counted calls since `fail`, and how many of them failed.
    size_t calls() const { return calls_; }
    size_t struck() const { return struck_; }
    // The name of the first function that failed, empty while none has.
    std::string firstStruck() const;
    // Where that call came from, innermost first: a line for each frame with the module's file name and the
    // address as its image would have it, for addr2line -e. With the environment variable MORVANE_FAULT_TRACE
    // set, it is also written to the standard error as the call fails, before a crash can hide it; at random,
    // that is done for every call that fails, with its number and its thread.
    std::string struckTrace() const;

    // Which of the functions given to the constructor the library imports.
    const std::vector<std::string>& hooked() const { return hookedNames_; }

    static HMODULE library();

    // Used by the replacement functions.
    static CImportFaults* active;
    bool shouldFail(const char* name);
    bool cutPath() const { return cutPath_; }

private:
    static std::string describeTrace(std::span<void* const> trace);

    struct sPatch {
        void** slot;
        void* original;
    };
    std::vector<sPatch> patches_;
    std::vector<std::string> hookedNames_;
    std::atomic<size_t> first_{kNever};
    std::atomic<size_t> last_{kNever};
    std::atomic<size_t> calls_{0};
    std::atomic<size_t> struck_{0};
    std::atomic<uint64_t> seed_{0};
    std::atomic<size_t> oneIn_{0};  // 0 while not at random
    std::function<bool(std::span<void* const>)> spare_;
    std::atomic<const char*> firstStruck_{nullptr};
    std::atomic<bool> cutPath_{false};
    std::array<void*, 24> trace_{};
    size_t traceLength_ = 0;
};

// What the fault tool and the soak share of a module's image.
namespace image_imports {

// Calls `each` with the name and the address slot of every import by name of one table of `base`: `names`
// and `slots` are the offsets of its name table and of its address table.
void forEachByName(BYTE* base, DWORD names, DWORD slots,
                   const std::function<void(const char*, void**)>& each);

// Writes an address slot, which is read-only once the module is loaded.
void writeSlot(void** slot, void* value);

// "module 0xaddress", the address as the module's image would have it, for addr2line -e; "?" outside any.
std::string placeOf(const void* address);

}  // namespace image_imports

// Running one try of a sweep in a process of its own, so that a crash or a hang fails that try alone.
namespace child_tries {

// In a process started by `runThisTest`, the argument it was given.
std::optional<std::string> argument();

struct sOutcome {
    long exitCode;  // -1 when it did not end in time and was killed
    std::string output;
};

// Runs the running test alone in a new process of this program, with `argument`, and waits at most
// `timeoutMs` for it to end.
sOutcome runThisTest(std::string_view argument, DWORD timeoutMs = 60'000);

// The tries of a sweep that one test runs: `first`, `first + step`, `first + 2 * step` ... A long sweep is
// dealt out over `step` tests in this way, each with its own `first`, and CTest runs them side by side, each
// in a Wine prefix of its own. Every try is run by one of them; the tries stay as long as the sweep's.
struct sTries {
    size_t first = 0;
    size_t step = 1;
};

// The `count` parts of a sweep, as parameters of a test; their names are "tries<first>by<count>".
std::vector<sTries> parts(size_t count);
std::string partName(const testing::TestParamInfo<sTries>& part);
void PrintTo(const sTries& part, std::ostream* stream);

// Runs the running test again for tries 0, 1, 2 ..., each in a child process, until a try in which none of
// the hooked calls failed (or `limit` tries). In the child, `tryOne` gets the try's number and runs the
// scenario, checking what it must with gtest's assertions, and answers the number of calls that failed in it
// (0 ends the sweep). Each child that fails a check, crashes, does not end or leaves any heap of its process
// damaged fails the sweep with its output; with WINEDEBUG=warn+heap the system also checks every block's tail
// and every freed block.
// Answers the number of tries in the parent; in the child, it runs the try and answers 0.
size_t sweep(const std::function<size_t(size_t)>& tryOne, size_t limit = 5'000, DWORD timeoutMs = 60'000);

// The same for the tries of one part: those of `tries` until one in which no hooked call failed, or the
// first at or beyond `limit`. The part that starts at try 0 fails when that try failed no call.
size_t sweep(const std::function<size_t(size_t)>& tryOne, sTries tries, size_t limit = 5'000,
             DWORD timeoutMs = 60'000);

}  // namespace child_tries
