#include <windows.h>
#include <tlhelp32.h>
#include <vfw.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <thread>

#include "rig/AviStandIns.h"
#include "rig/CameraSettings.h"
#include "rig/Crossbar.h"
#include "rig/VideoControl.h"
#include "tests/support/ImportFaults.h"
#include "tests/support/LibraryTest.h"
#include "tests/support/Observers.h"
#include "vnbase/error/Errors.h"
#include "vnbase/property/PropertySupport.h"
#include "win32/Apartment.h"
#include "win32/Event.h"

using namespace vnbase;
using namespace rig;
using namespace std::chrono_literals;
using Morvane::IVCDPropertyElement;
using Morvane::IVCDPropertyElements;
using Morvane::IVCDPropertyInterface;
using Morvane::IVCDPropertyItem;
using Morvane::IVCDPropertyItems;
using win32_utils::adoptString;
using win32_utils::concat;

namespace {

using tGraph = tComPtr<IDShowFilterGraph>;
using tClock = std::chrono::steady_clock;

// One soak: which calls of the library fail, how often and for how long. The seed decides which of the
// counted calls fail; the threads decide in which order they are counted.
struct sPlan {
    uint64_t seed = 1;
    size_t oneIn = 1'000;
    int seconds = 40;
    bool waitsToo = false;  // waits and handle copies fail as well as allocations

    std::string text() const {
        return std::to_string(seed) + " " + std::to_string(oneIn) + " " + std::to_string(seconds) + " " +
               (waitsToo ? "1" : "0");
    }
    static sPlan parse(const std::string& text) {
        sPlan plan;
        int waits = 0;
        std::istringstream(text) >> plan.seed >> plan.oneIn >> plan.seconds >> waits;
        plan.waitsToo = waits != 0;
        return plan;
    }
};

// For the test's name in CTest's list.
void PrintTo(const sPlan& plan, std::ostream* out) {
    *out << "one call in " << plan.oneIn << (plan.waitsToo ? ", waits too," : "") << " for " << plan.seconds
         << " s";
}

// What the threads found that the README does not allow: the first few in full, and how many in all.
class CFindings {
public:
    void add(std::string finding) {
        const std::scoped_lock lock(mutex_);
        if (++count_ <= 20) {
            text_ += finding + "\n";
        }
    }
    std::string text() const {
        const std::scoped_lock lock(mutex_);
        return count_ == 0 ? std::string() : std::to_string(count_) + " findings:\n" + text_;
    }

private:
    mutable std::mutex mutex_;
    size_t count_ = 0;
    std::string text_;
};

// The failures that the README names, counted by kind.
struct sTally {
    std::atomic<size_t> rounds = 0;
    std::atomic<size_t> raisedErrors = 0;
    std::atomic<size_t> outOfMemory = 0;
    std::atomic<size_t> noThread = 0;
    std::atomic<size_t> noObject = 0;    // the factory query answered null
    std::atomic<size_t> reportedHr = 0;  // an HRESULT of lack of memory
    std::atomic<size_t> framesChecked = 0;
    std::atomic<size_t> eventsLost = 0;
};

// Runs `work`, which is one round of a thread. A failure ends the round; it must be one that the README
// names for the library's exports and C++ interfaces.
template <class Work>
bool attempt(sTally& tally, CFindings& findings, const char* where, Work&& work) {
    try {
        work();
        ++tally.rounds;
        return true;
    } catch (const IDShowError&) {
        ++tally.raisedErrors;
    } catch (const std::bad_alloc&) {
        ++tally.outOfMemory;
    } catch (const char* text) {
        ++tally.noThread;
        if (std::string_view(text) != "Thread could not be started") {
            findings.add(std::string(where) + ": the text \"" + text + "\" was thrown");
        }
    } catch (int value) {
        ++tally.noThread;
        if (value != -1) {
            findings.add(std::string(where) + ": the int " + std::to_string(value) + " was thrown");
        }
    } catch (const std::exception& exception) {
        findings.add(std::string(where) + ": " + exception.what());
    } catch (...) {
        findings.add(std::string(where) + ": an exception of another kind was thrown");
    }
    return false;
}

// Thrown inside a round for a null that the factory query may answer when memory ran out.
struct sNothingMade {};

template <class T>
T made(T object) {
    return object ? std::move(object) : throw sNothingMade{};
}

// A null from the factory query is counted, and ends the round as lack of memory does.
template <class Make>
auto counted(sTally& tally, Make&& make) -> decltype(make()) {
    try {
        return made(make());
    } catch (const sNothingMade&) {
        ++tally.noObject;
        throw std::bad_alloc();
    }
}

// Checks each frame against the camera's bytes for its number, and counts the frames.
class CCheckingClient final : public CIdleGrabberClient {
public:
    CCheckingClient(sTally& tally, CFindings& findings) : tally_(tally), findings_(findings) {}

    HRESULT SampleCB(IBaseFilter*, IMediaSample* sample) override {
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        const LONG length = sample->GetActualDataLength();
        if (!data || length < 4) {
            findings_.add("a frame without its bytes reached the grabber's client");
            return S_OK;
        }
        uint32_t number = 0;
        std::memcpy(&number, data, sizeof number);
        if (frameBytes(number, length) != std::vector<BYTE>(data, data + length)) {
            findings_.add("frame " + std::to_string(number) + " reached the grabber's client damaged");
        }
        ++tally_.framesChecked;
        return S_OK;
    }

private:
    sTally& tally_;
    CFindings& findings_;
};

tFilter makeSink(bool recorder, IMediaSampleGrabberCB* client, const std::wstring& file) {
    if (recorder) {
        auto sink = made(create(CATEGORY_FileWriterSinkType, CLSID_AviSinkType));
        queryInterface<IFileConfig>(sink)->setFileName(file.c_str());
        return sink;
    }
    auto sink = made(create(CATEGORY_InProcessObject, CLSID_MediaSampleGrabberSink));
    queryInterface<IRegisterCBHandler>(sink)->registerCBHandler(client);
    return sink;
}

void post(const tGraph& graph, long code) {
    adopt(static_cast<IMediaEventSink*>(graph->queryGraphInterface(IID_IMediaEventSink)))->Notify(code, 0, 0);
}

// A camera's settings: made, saved, loaded back and walked, as one text of all that the calls answered.
// Null at the first call that reports lack of memory, which must then have handed nothing out.
class CSettingsWalk {
public:
    CSettingsWalk(CFindings& findings) : findings_(findings) {}

    std::optional<std::wstring> run(const tFilter& device) {
        const auto items = adopt(queryInterface<IVideoCaptureDevice>(device)->getVCDPropertyItems());
        if (!items) {
            findings_.add("getVCDPropertyItems answered null");
            return std::nullopt;
        }
        std::wostringstream out;
        tBstr text;
        if (!answered("Save", items->Save(text.put()), text.get(), out)) {
            return std::nullopt;
        }
        out << bstrView(text.get()) << L"\n";
        if (!answered("Load", items->Load(text.get()), nullptr, out)) {
            return std::nullopt;
        }
        long count = 0;
        if (!answered("Count", items->get_Count(&count), nullptr, out)) {
            return std::nullopt;
        }
        out << count << L"\n";
        for (long index = 1; index <= count; ++index) {
            tComPtr<IVCDPropertyItem> item;
            if (!answered("Item", items->get_Item(index, item.put()), item.get(), out) ||
                !describe(*items, *item, out)) {
                return std::nullopt;
            }
        }
        return out.str();
    }

private:
    bool describe(IVCDPropertyItems& items, IVCDPropertyItem& item, std::wostringstream& out) {
        tBstr name;
        tBstr id;
        tComPtr<IVCDPropertyElements> elements;
        if (!answered("item Name", item.get_Name(name.put()), name.get(), out) ||
            !answered("ItemID", item.get_ItemID(id.put()), id.get(), out) ||
            !answered("Elements", item.get_Elements(elements.put()), elements.get(), out)) {
            return false;
        }
        out << bstrView(name.get()) << L" " << bstrView(id.get()) << L":";
        long count = 0;
        if (elements && !answered("element Count", elements->get_Count(&count), nullptr, out)) {
            return false;
        }
        for (long index = 1; index <= count; ++index) {
            tComPtr<IVCDPropertyElement> element;
            tBstr elementName;
            if (!answered("element Item", elements->get_Item(index, element.put()), element.get(), out) ||
                !answered("element Name", element->get_Name(elementName.put()), elementName.get(), out)) {
                return false;
            }
            const std::wstring path = concat(bstrView(id.get()), L":", bstrView(elementName.get()));
            tComPtr<IVCDPropertyElement> byPath;
            tComPtr<IVCDPropertyInterface> first;
            if (!answered("FindElement", items.FindElement(makeBstr(path).get(), byPath.put()), byPath.get(),
                          out) ||
                !answered("FindInterface", items.FindInterface(makeBstr(path + L":").get(), first.put()),
                          first.get(), out)) {
                return false;
            }
            GUID kind{};
            if (first) {
                first->get_InterfaceGUID(&kind);
            }
            out << L" " << bstrView(elementName.get()) << (byPath == element ? L"" : L" (another element)")
                << L" " << kind;
        }
        out << L"\n";
        return true;
    }

    bool answered(const char* call, HRESULT hr, const void* handedOut, std::wostringstream& out) {
        if (hr == E_OUTOFMEMORY) {
            if (handedOut) {
                findings_.add(std::string(call) + " handed something out although it ran out of memory");
            }
            return false;
        }
        out << std::hex << static_cast<unsigned long>(hr) << std::dec << L" ";
        return true;
    }

    CFindings& findings_;
};

// An error chain made by the library, and how it renders.
std::wstring renderedError() {
    try {
        try {
            hvn_morvane::raise_morvaneerror(reinterpret_cast<const unsigned short*>(L"The inner one."),
                                            0x70002, "SoakInner", 12, nullptr);
        } catch (const IDShowError& inner) {
            hvn_morvane::raise_morvaneerror(reinterpret_cast<const unsigned short*>(L"The outer one."), 5,
                                            "SoakOuter", 34, const_cast<IDShowError&>(inner));
        }
    } catch (const IDShowError& error) {
        const auto copy = adopt(error.clone());
        return formatError(copy.get(), true, true) + L"|" + adoptString(copy->getSourceFile());
    }
    return L"nothing was raised";
}

// The camera of each streaming thread, with what a front end finds on it.
struct sStage {
    explicit sStage(const std::wstring& name) : name(name), camera(name) {}

    std::wstring name;
    CCamera camera;
    CCameraSettings settings{camera};
    CVideoControl control{camera};
};

class CSoak {
public:
    CSoak(const sPlan& plan, const std::filesystem::path& scratch) : plan_(plan), scratch_(scratch) {
        stages_[0].camera.inputMedium = crossbar_.medium;
    }

    // What every thread must see when nothing fails.
    void learn() {
        const auto device = openCamera(stages_[0].name);
        const auto walked = CSettingsWalk(findings_).run(device);
        ASSERT_TRUE(walked);
        settings_ = *walked;
        cameras_ = listNames(CLSID_VideoInputDeviceCategory);
        codecs_ = listNames(CLSID_VideoCompressorCategory);
        error_ = renderedError();
        ASSERT_EQ(cameras_.size(), 3U);
    }

    // The six threads until the time is up, and a seventh that validates every heap of the process.
    void run(CImportFaults& faults) {
        const auto end = tClock::now() + std::chrono::seconds(plan_.seconds);
        std::vector<std::thread> threads;
        const auto start = [&](auto body) {
            threads.emplace_back([this, end, body] {
                const CApartment apartment;
                while (tClock::now() < end) {
                    body();
                }
            });
        };
        for (size_t stage = 0; stage < std::size(stages_); ++stage) {
            start([this, stage] { stream(stage); });
        }
        start([this] { churnGraphs(); });
        start([this] { walkSettings(); });
        start([this] { listAndRender(); });
        // Every 20 ms unless MORVANE_SOAK_VALIDATE_MS says otherwise (0: only at the end), since the checks
        // lock each heap in turn and so change how the threads meet.
        char every[16] = "20";
        GetEnvironmentVariableA("MORVANE_SOAK_VALIDATE_MS", every, sizeof every);
        const DWORD pause = std::strtoul(every, nullptr, 10);
        std::atomic<bool> ended = false;
        std::thread validator([&] {
            while (!ended && pause != 0) {
                validateHeaps("while the threads ran");
                Sleep(pause);
            }
        });
        for (auto& thread : threads) {
            thread.join();
        }
        ended = true;
        validator.join();
        struck_ = faults.struck();
        faults.fail(CImportFaults::kNever);
        validateHeaps("after the threads ended");
    }

    // Everything works again once nothing fails.
    void expectAllWell() {
        for (size_t stage = 0; stage < std::size(stages_); ++stage) {
            EXPECT_TRUE(attempt(tally_, findings_, "stream after", [&] { streamOnce(stage, true); }))
                << stage;
        }
        EXPECT_TRUE(attempt(tally_, findings_, "graph after", [&] { churnOnce(true); }));
        EXPECT_EQ(CSettingsWalk(findings_).run(openCamera(stages_[0].name)), settings_);
        EXPECT_EQ(listNames(CLSID_VideoInputDeviceCategory), cameras_);
        EXPECT_EQ(listNames(CLSID_VideoCompressorCategory), codecs_);
        EXPECT_EQ(renderedError(), error_);
        EXPECT_EQ(findings_.text(), "");
        std::printf("[soak] %zu calls failed; %zu rounds whole, %zu raised an error, %zu lacked memory, %zu "
                    "found no thread, %zu made nothing, %zu answered E_OUTOFMEMORY; %zu frames checked, "
                    "%zu events lost\n",
                    struck_, tally_.rounds.load(), tally_.raisedErrors.load(), tally_.outOfMemory.load(),
                    tally_.noThread.load(), tally_.noObject.load(), tally_.reportedHr.load(),
                    tally_.framesChecked.load(), tally_.eventsLost.load());
    }

    static void validateHeaps(const char* when) {
        HANDLE heaps[256];
        const DWORD count = GetProcessHeaps(std::size(heaps), heaps);
        for (DWORD heap = 0; heap < std::min<DWORD>(count, std::size(heaps)); ++heap) {
            if (!HeapValidate(heaps[heap], 0, nullptr)) {
                std::fprintf(stderr, "[soak] heap %lu of %lu (%p) is damaged %s\n", heap, count, heaps[heap],
                             when);
                std::fflush(stderr);
                std::_Exit(3);
            }
        }
    }

private:
    // Three rounds of one camera's graph: built, started, paused, stopped and taken apart, with event sinks
    // added and removed.
    void stream(size_t stage) {
        if (!attempt(tally_, findings_, "stream", [&] { streamOnce(stage, false); })) {
            Sleep(1);
        }
    }

    void streamOnce(size_t stage, bool mustWork) {
        CCamera& camera = stages_[stage].camera;
        const bool recorder = stage == 1;
        const auto client = makeObject<CCheckingClient>(tally_, findings_);
        const auto device = counted(tally_, [&] { return openCamera(stages_[stage].name); });
        const auto sink = counted(tally_, [&] {
            return makeSink(recorder, client.get(), scratch_ / ("soak" + std::to_string(stage) + ".avi"));
        });
        const auto graph = counted(tally_, createGraph);
        const auto events = makeObject<CEventCollector>();
        const auto passing = makeObject<CEventCollector>();
        graph->addEventSink(events.get());
        const auto mode = queryInterface<IBaseSinkFilterType>(sink);
        for (int round = 0; round < 3; ++round) {
            if (!buildLine(*graph, {device, sink})) {
                if (mustWork) {
                    findings_.add("a line was refused with nothing failing");
                }
                return;
            }
            graph->addEventSink(passing.get());
            graph->start();
            const bool arrived = camera.capture(2, 2s);
            mode->setSinkMode(kSinkModePause);
            camera.capture(1, 2s);
            mode->setSinkMode(kSinkModeRun);
            graph->pause();
            graph->removeEventSink(passing.get());
            graph->start();
            camera.capture(1, 2s);
            graph->stop();
            if (mustWork && !arrived) {
                findings_.add("frames did not arrive with nothing failing");
            }
            inputOf(sink)->disconnect();
            graph->detachFilter(sink.get());
            graph->detachFilter(device.get());
        }
        graph->removeEventSink(events.get());
    }

    // Graphs made and dropped, each with an event sink that must get what the graph was told.
    void churnGraphs() {
        attempt(tally_, findings_, "graphs", [&] { churnOnce(false); });
    }

    void churnOnce(bool mustWork) {
        const auto first = counted(tally_, createGraph);
        const auto sink = makeObject<CEventCollector>();
        first->addEventSink(sink.get());
        const auto second = counted(tally_, createGraph);
        second->addEventSink(sink.get());
        post(first, EC_USER + 1);
        post(second, EC_USER + 2);
        const auto codes = sink->codes.take(2);
        // What the library fails to allocate on its event thread costs no event: the thread waits for memory.
        if (codes.size() != 2) {
            tally_.eventsLost += 2 - std::min<size_t>(codes.size(), 2);
            findings_.add(mustWork ? "events were lost with nothing failing" : "events were lost");
        }
        first->removeEventSink(sink.get());
        second->removeEventSink(sink.get());
    }

    void walkSettings() {
        const bool whole = attempt(tally_, findings_, "settings", [&] {
            const auto walked = CSettingsWalk(findings_).run(openCamera(stages_[0].name));
            if (!walked) {
                ++tally_.reportedHr;
            } else if (*walked != settings_) {
                findings_.add("the settings answered differently:\n" + win32_utils::wstringToUtf8(*walked));
            }
        });
        (void)whole;
    }

    void listAndRender() {
        attempt(tally_, findings_, "lists", [&] {
            if (const auto cameras = listNames(CLSID_VideoInputDeviceCategory); cameras != cameras_) {
                findings_.add("the cameras were listed as " + std::to_string(cameras.size()));
            }
            // Wine's device enumerator rewrites its list of codecs in the registry for each listing, and
            // another thread's listing of any category may then see only part of it, with the library's
            // calls failing or not. So each codec listed must be whole, but some may be missing, or have lost
            // their names in the registry ("<no name>", or empty while it is written again).
            for (const auto& codec : listNames(CLSID_VideoCompressorCategory)) {
                if (codec != L"<no name>" && !codec.empty() &&
                    std::count(codecs_.begin(), codecs_.end(), codec) == 0) {
                    findings_.add("a codec was listed as " + win32_utils::wstringToUtf8(codec));
                }
            }
        });
        attempt(tally_, findings_, "errors", [&] {
            if (const std::wstring text = renderedError(); text != error_) {
                findings_.add("an error rendered as " + win32_utils::wstringToUtf8(text));
            }
        });
    }

    const sPlan plan_;
    const std::filesystem::path scratch_;
    CCrossbar crossbar_{{guid("{4B7C1D20-93E6-4F0A-A5B8-2C6E0D91F3A7}"), 0, 0}};
    sStage stages_[3]{sStage(L"Soak Camera 1"), sStage(L"Soak Camera 2"), sStage(L"Soak Camera 3")};
    CAviStandIns recorder_;
    CFindings findings_;
    sTally tally_;
    size_t struck_ = 0;
    std::wstring settings_;
    std::vector<std::wstring> cameras_;
    std::vector<std::wstring> codecs_;
    std::wstring error_;
};

std::string placeOf(DWORD64 address) {
    return image_imports::placeOf(reinterpret_cast<const void*>(address));
}

// A crash says where it happened and how it got there, before the process ends.
void printStack(CONTEXT context) {
    for (int frame = 0; frame < 32 && context.Rip; ++frame) {
        DWORD64 base = 0;
        RUNTIME_FUNCTION* function = RtlLookupFunctionEntry(context.Rip, &base, nullptr);
        if (!function) {
            context.Rip = *reinterpret_cast<DWORD64*>(context.Rsp);
            context.Rsp += 8;
        } else {
            void* handlerData = nullptr;
            DWORD64 establisher = 0;
            RtlVirtualUnwind(UNW_FLAG_NHANDLER, base, context.Rip, function, &context, &handlerData,
                             &establisher, nullptr);
        }
        std::fprintf(stderr, "  %s\n", placeOf(context.Rip).c_str());
    }
    std::fflush(stderr);
}

LONG WINAPI tellTheCrash(EXCEPTION_POINTERS* exception) {
    std::fprintf(stderr, "[soak] exception %08lx on thread %lu at %s, called from\n",
                 exception->ExceptionRecord->ExceptionCode, GetCurrentThreadId(),
                 placeOf(exception->ContextRecord->Rip).c_str());
    printStack(*exception->ContextRecord);
    return EXCEPTION_CONTINUE_SEARCH;
}

// Where every other thread of the process is, and the end of the process.
[[noreturn]] void tellTheHang() {
    std::fprintf(stderr, "[soak] the soak hangs; its threads are at\n");
    const tHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot.get(), &entry); more;
         more = Thread32Next(snapshot.get(), &entry)) {
        if (entry.th32OwnerProcessID != GetCurrentProcessId() || entry.th32ThreadID == GetCurrentThreadId()) {
            continue;
        }
        const tHandle thread(OpenThread(THREAD_ALL_ACCESS, FALSE, entry.th32ThreadID));
        if (!thread.get() || SuspendThread(thread.get()) == static_cast<DWORD>(-1)) {
            continue;
        }
        CONTEXT context{};
        context.ContextFlags = CONTEXT_FULL;
        if (GetThreadContext(thread.get(), &context)) {
            std::fprintf(stderr, "thread %lu at %s, called from\n", entry.th32ThreadID,
                         placeOf(context.Rip).c_str());
            printStack(context);
        }
    }
    std::fflush(stderr);
    std::_Exit(4);
}

// Tells the hang when it is not gone within its time.
class CWatchdog {
public:
    explicit CWatchdog(DWORD timeoutMs)
        : thread_([this, timeoutMs] {
              if (WaitForSingleObject(gone_.handle(), timeoutMs) != WAIT_OBJECT_0) {
                  tellTheHang();
              }
          }) {}
    ~CWatchdog() {
        gone_.set();
        thread_.join();
    }

private:
    win32_utils::CEvent gone_{true, false};
    std::thread thread_;
};

DWORD64 functionOf(const void* address) {
    DWORD64 base = 0;
    const RUNTIME_FUNCTION* function =
        RtlLookupFunctionEntry(reinterpret_cast<DWORD64>(address), &base, nullptr);
    return function ? base + function->BeginAddress : 0;
}

bool isIn(HMODULE module, const void* address) {
    HMODULE found = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       static_cast<LPCWSTR>(address), &found);
    return found == module;
}

// Wine's graph manager does not look at what a filter's EnumPins answers, and dies when it fails. So the
// calls that the library's EnumPins makes for the graph manager go through, and only those: runs in which
// they fail belong to the platform's faults, not to the library's.
class CSparedForTheGraphManager {
public:
    CSparedForTheGraphManager() {
        const auto filter = create(CATEGORY_InProcessObject, CLSID_MediaSampleGrabber);
        std::vector<void*> seen;
        {
            CImportFaults probe(CImportFaults::kAllocations);
            probe.spareWhen([&](std::span<void* const> stack) {
                if (seen.empty()) {
                    seen.assign(stack.begin(), stack.end());
                }
                return true;
            });
            probe.fail(0, 1'000);
            tComPtr<IEnumPins> pins;
            innerInterface<IBaseFilter>(filter)->EnumPins(pins.put());
        }
        // Its own frame is the last of the library's before this program's.
        const HMODULE self = GetModuleHandleW(nullptr);
        for (size_t frame = 1; frame < seen.size() && !enumPins_; ++frame) {
            if (isIn(self, seen[frame]) && isIn(library_, seen[frame - 1])) {
                enumPins_ = functionOf(seen[frame - 1]);
            }
        }
        if (!enumPins_) {
            throw std::runtime_error("the library's EnumPins could not be found");
        }
    }

    bool operator()(std::span<void* const> stack) const {
        size_t frame = 0;
        while (frame < stack.size() && !isIn(library_, stack[frame])) {
            ++frame;
        }
        while (frame + 1 < stack.size() && isIn(library_, stack[frame + 1])) {
            ++frame;
        }
        return frame + 1 < stack.size() && isIn(quartz_, stack[frame + 1]) &&
               functionOf(stack[frame]) == enumPins_;
    }

private:
    const HMODULE library_ = CImportFaults::library();
    const HMODULE quartz_ = GetModuleHandleW(L"quartz.dll");
    DWORD64 enumPins_ = 0;
};

// Wine's msvfw32 keeps its list of open codecs without a lock: two threads that open and close codecs at once
// damage the process heap, without the library too (`./run bench soak` shows it). The system's device
// enumerator opens every codec whenever codecs are listed, and the library lists them, searches for a
// crossbar and lets the graph manager connect through the filter mapper, on whichever thread calls it. While
// this object lives, those calls of every module loaded when it was made take one lock, so that a soak meets
// the library's faults and not this one of the platform.
class CSerialisedCodecCalls {
public:
    CSerialisedCodecCalls() {
        for (const wchar_t* name :
             {L"msvfw32.dll", L"devenum.dll", L"quartz.dll", L"qcap.dll", L"avifil32.dll"}) {
            loaded_.emplace_back(LoadLibraryW(name));
        }
        keepTheCodecsLoaded();
        const HMODULE codecs = GetModuleHandleW(L"msvfw32.dll");
        if (!codecs) {
            throw std::runtime_error("msvfw32.dll could not be loaded");
        }
        const tHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0));
        MODULEENTRY32W module{};
        module.dwSize = sizeof module;
        for (BOOL more = Module32FirstW(snapshot.get(), &module); more;
             more = Module32NextW(snapshot.get(), &module)) {
            if (module.hModule != codecs) {
                patch(reinterpret_cast<BYTE*>(module.hModule), codecs);
            }
        }
        std::printf("[soak] %zu imports of codec calls take one lock, %zu modules stay loaded\n",
                    patched_.size(), loaded_.size());
    }
    ~CSerialisedCodecCalls() {
        for (const auto& [slot, original] : patched_) {
            image_imports::writeSlot(slot, original);
        }
    }
    CSerialisedCodecCalls(const CSerialisedCodecCalls&) = delete;
    CSerialisedCodecCalls& operator=(const CSerialisedCodecCalls&) = delete;

private:
    // Opening and closing a codec loads and frees its DLL, and Wine 8 changes its list of loaded modules
    // while the unwinder of another thread walks it without a lock: a C++ exception or a stack trace then
    // ends the process, without the library too (`./run bench soak`). Each codec of the system stays loaded.
    void keepTheCodecsLoaded() {
        const auto keep = [&](std::wstring_view name, const wchar_t* file) {
            if (name.substr(0, 5) == L"vidc.") {
                if (tLibrary codec(LoadLibraryW(file)); codec) {
                    loaded_.push_back(std::move(codec));
                }
            }
        };
        // They are listed in the registry and in system.ini, as "vidc.fourcc=file".
        std::wstring section(32'768, L'\0');
        section.resize(
            GetPrivateProfileSectionW(L"drivers32", section.data(), section.size(), L"system.ini"));
        for (size_t at = 0; at < section.size(); at = section.find(L'\0', at) + 1) {
            const std::wstring line = section.c_str() + at;
            if (const size_t equals = line.find(L'='); equals != line.npos) {
                keep(std::wstring_view(line).substr(0, equals), line.c_str() + equals + 1);
            }
        }
        tRegistryKey drivers;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Drivers32",
                          0, KEY_READ, drivers.put()) != ERROR_SUCCESS) {
            return;
        }
        for (DWORD index = 0;; ++index) {
            wchar_t name[256];
            wchar_t file[MAX_PATH];
            DWORD nameLength = std::size(name);
            DWORD fileSize = sizeof file - sizeof *file;
            DWORD type = 0;
            const LSTATUS status = RegEnumValueW(drivers.get(), index, name, &nameLength, nullptr, &type,
                                                 reinterpret_cast<BYTE*>(file), &fileSize);
            if (status != ERROR_SUCCESS) {
                break;
            }
            file[fileSize / sizeof *file] = L'\0';
            if (type == REG_SZ) {
                keep(name, file);
            }
        }
    }

    static inline std::recursive_mutex lock_;

    template <const char* Name, class R, class... A>
    struct tSerialised {
        static inline R (*original)(A...) = nullptr;
        static R call(A... arguments) {
            const std::scoped_lock lock(lock_);
            return original(arguments...);
        }
    };

    struct sFunction {
        const char* name;
        void* replacement;
        void** original;
    };

    template <const char* Name, class R, class... A>
    static sFunction serialised() {
        using tWrapper = tSerialised<Name, R, A...>;
        return {Name, reinterpret_cast<void*>(&tWrapper::call),
                reinterpret_cast<void**>(&tWrapper::original)};
    }

    static constexpr char kOpen[] = "ICOpen";
    static constexpr char kOpenFunction[] = "ICOpenFunction";
    static constexpr char kClose[] = "ICClose";
    static constexpr char kSendMessage[] = "ICSendMessage";
    static constexpr char kGetInfo[] = "ICGetInfo";
    static constexpr char kInfo[] = "ICInfo";
    static constexpr char kLocate[] = "ICLocate";
    static constexpr char kDecompress[] = "ICDecompress";

    static const std::vector<sFunction>& functions() {
        static const std::vector<sFunction> table{
            serialised<kOpen, HIC, DWORD, DWORD, UINT>(),
            serialised<kOpenFunction, HIC, DWORD, DWORD, UINT, FARPROC>(),
            serialised<kClose, LRESULT, HIC>(),
            serialised<kSendMessage, LRESULT, HIC, UINT, DWORD_PTR, DWORD_PTR>(),
            serialised<kGetInfo, LRESULT, HIC, ICINFO*, DWORD>(),
            serialised<kInfo, BOOL, DWORD, DWORD, ICINFO*>(),
            serialised<kLocate, HIC, DWORD, DWORD, LPBITMAPINFOHEADER, LPBITMAPINFOHEADER, WORD>(),
            serialised<kDecompress, DWORD, HIC, DWORD, LPBITMAPINFOHEADER, LPVOID, LPBITMAPINFOHEADER,
                       LPVOID>(),
        };
        return table;
    }

    // Both the import table and the table of imports loaded on first use.
    void patch(BYTE* base, HMODULE codecs) {
        const auto& nt = *reinterpret_cast<const IMAGE_NT_HEADERS*>(
            base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
        const auto& imports = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        if (imports.VirtualAddress) {
            for (auto* dll = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
                 dll->Name != 0; ++dll) {
                if (lstrcmpiA(reinterpret_cast<const char*>(base + dll->Name), "msvfw32.dll") == 0) {
                    patchTable(base, dll->OriginalFirstThunk ? dll->OriginalFirstThunk : dll->FirstThunk,
                               dll->FirstThunk, codecs);
                }
            }
        }
        const auto& delayed = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT];
        if (delayed.VirtualAddress) {
            for (auto* dll =
                     reinterpret_cast<const IMAGE_DELAYLOAD_DESCRIPTOR*>(base + delayed.VirtualAddress);
                 dll->DllNameRVA != 0; ++dll) {
                if (lstrcmpiA(reinterpret_cast<const char*>(base + dll->DllNameRVA), "msvfw32.dll") == 0) {
                    patchTable(base, dll->ImportNameTableRVA, dll->ImportAddressTableRVA, codecs);
                }
            }
        }
        patchWinesDelayedImports(base, nt, codecs);
    }

    // Wine's own DLLs keep the descriptor of an import loaded on first use among their data, where no
    // directory points: it is found by the offset of the DLL's name that it holds.
    void patchWinesDelayedImports(BYTE* base, const IMAGE_NT_HEADERS& nt, HMODULE codecs) {
        const auto* sections = IMAGE_FIRST_SECTION(&nt);
        const auto readable = [&](const IMAGE_SECTION_HEADER& section) {
            return (section.Characteristics & IMAGE_SCN_MEM_READ) != 0 &&
                   (section.Characteristics & IMAGE_SCN_MEM_EXECUTE) == 0;
        };
        constexpr std::string_view kName = "msvfw32.dll";
        const DWORD size = nt.OptionalHeader.SizeOfImage;
        for (WORD named = 0; named < nt.FileHeader.NumberOfSections; ++named) {
            if (!readable(sections[named])) {
                continue;
            }
            const DWORD from = sections[named].VirtualAddress;
            const DWORD to = from + sections[named].Misc.VirtualSize;
            for (DWORD name = from; name + kName.size() < to; ++name) {
                if (std::memcmp(base + name, kName.data(), kName.size() + 1) != 0) {
                    continue;
                }
                for (WORD held = 0; held < nt.FileHeader.NumberOfSections; ++held) {
                    if (!readable(sections[held])) {
                        continue;
                    }
                    const DWORD start = sections[held].VirtualAddress;
                    const DWORD end = start + sections[held].Misc.VirtualSize;
                    for (DWORD at = start; at + sizeof(IMAGE_DELAYLOAD_DESCRIPTOR) <= end; at += 4) {
                        const auto& dll = *reinterpret_cast<const IMAGE_DELAYLOAD_DESCRIPTOR*>(base + at);
                        if (dll.Attributes.RvaBased && dll.DllNameRVA == name && dll.ImportNameTableRVA &&
                            dll.ImportAddressTableRVA && dll.ImportNameTableRVA < size &&
                            dll.ImportAddressTableRVA < size) {
                            patchTable(base, dll.ImportNameTableRVA, dll.ImportAddressTableRVA, codecs);
                        }
                    }
                }
            }
        }
    }

    void patchTable(BYTE* base, DWORD names, DWORD slots, HMODULE codecs) {
        image_imports::forEachByName(base, names, slots, [&](const char* name, void** slot) {
            for (const sFunction& function : functions()) {
                if (std::string_view(name) == function.name) {
                    *function.original = reinterpret_cast<void*>(GetProcAddress(codecs, function.name));
                    patched_.emplace_back(slot, *slot);
                    image_imports::writeSlot(slot, function.replacement);
                }
            }
        });
    }

    std::vector<tLibrary> loaded_;
    std::vector<std::pair<void**, void*>> patched_;
};

// The plan of a soak in the suite, unless the environment gives another: MORVANE_SOAK_SEED,
// MORVANE_SOAK_ONE_IN, MORVANE_SOAK_SECONDS and MORVANE_SOAK_WAITS (1 or 0) each replace one part.
sPlan planFor(sPlan plan) {
    const auto given = [](const char* name) -> std::optional<unsigned long long> {
        char text[32] = {};
        const DWORD length = GetEnvironmentVariableA(name, text, sizeof text);
        return length == 0 || length >= sizeof text ? std::nullopt
                                                    : std::optional(std::strtoull(text, nullptr, 0));
    };
    plan.seed = given("MORVANE_SOAK_SEED").value_or(plan.seed);
    plan.oneIn = given("MORVANE_SOAK_ONE_IN").value_or(plan.oneIn);
    plan.seconds = static_cast<int>(given("MORVANE_SOAK_SECONDS").value_or(plan.seconds));
    plan.waitsToo = given("MORVANE_SOAK_WAITS").value_or(plan.waitsToo) != 0;
    return plan;
}

class Soak : public CIsolatedTest, public testing::WithParamInterface<sPlan> {};

// Six threads use the library with its calls failing at random, in a process of their own: every answer
// that they are given is whole, every failure is one that the README names, the heaps stay whole, and
// afterwards everything works again and the library lets go.
TEST_P(Soak, EveryAnswerIsWholeAndAfterwardsEverythingWorks) {
    if (const auto given = child_tries::argument()) {
        const sPlan plan = sPlan::parse(*given);
        SetUnhandledExceptionFilter(tellTheCrash);
        const CWatchdog watchdog((plan.seconds + 60) * 1'000);
        setRegistryValue(kLogKey, L"LibraryLogFile", 0);
        hvn_morvane::InitMorvane();
        {
            CSoak soak(plan, scratch);
            const CSerialisedCodecCalls serialised;
            soak.learn();
            {
                std::vector<std::string_view> functions = CImportFaults::kAllocations;
                if (plan.waitsToo) {
                    functions.insert(functions.end(), CImportFaults::kWaits.begin(),
                                     CImportFaults::kWaits.end());
                    functions.push_back("DuplicateHandle");
                }
                const CSparedForTheGraphManager spared;
                CImportFaults faults(functions);
                faults.spareWhen(spared);
                faults.failAtRandom(plan.seed, plan.oneIn);
                soak.run(faults);
            }
            soak.expectAllWell();
        }
        hvn_morvane::ShutDownMorvane();
        EXPECT_EQ(hvn_morvane::getMorvaneDLLRep_(), nullptr) << "objects of the library are still alive";
        return;
    }
    const sPlan plan = planFor(GetParam());
    std::printf("[soak] seed %llu, one call in %zu failing%s, for %d s\n",
                static_cast<unsigned long long>(plan.seed), plan.oneIn, plan.waitsToo ? " with waits" : "",
                plan.seconds);
    std::fflush(stdout);
    const auto outcome = child_tries::runThisTest(plan.text(), (plan.seconds + 90) * 1'000);
    const size_t summary = outcome.output.rfind("[soak] ");
    if (summary != std::string::npos) {
        std::printf("%s", outcome.output.substr(summary).c_str());
    }
    EXPECT_EQ(outcome.exitCode, 0) << "seed " << plan.seed << " (MORVANE_SOAK_SEED=" << plan.seed
                                   << " MORVANE_SOAK_ONE_IN=" << plan.oneIn << " repeat it):\n"
                                   << (outcome.output.size() > 8'000
                                           ? "..." + outcome.output.substr(outcome.output.size() - 8'000)
                                           : outcome.output);
}

// Each takes its seconds and some ten more to start and end.
INSTANTIATE_TEST_SUITE_P(
    , Soak, testing::Values(sPlan{1, 200, 60, false}, sPlan{2, 1'000, 60, false}, sPlan{3, 500, 60, true}),
    [](const testing::TestParamInfo<sPlan>& info) { return "Seed" + std::to_string(info.param.seed); });

}  // namespace
