/*
 * Wraps the DirectShow graph manager and keeps the books beside it: the attached filters, the
 * helper filters that a connection brought in, and a list of the graph's filters for lookup by
 * index. attachFilter and detachFilter let a filter add or remove itself, which comes back as
 * calls to addFilter and removeFilter; two members set for that time decide whether a refusal
 * raises, is recorded or is merely returned. connect records helpers as a bridge, which disconnect
 * or removeFilter later takes apart. Others can reach the graph through a link that does not keep
 * it alive.
 */
#include "morvane/graph/FilterGraph.h"

#include <algorithm>
#include <cwchar>
#include <utility>

#include "morvane/graph/GraphDump.h"
#include "vnbase/error/Errors.h"
#include "vnbase/filter/InnerInterface.h"
#include "vnbase/log/Log.h"
#include "win32/CriticalSection.h"
#include "win32/Enumerate.h"
#include "win32/ErrorText.h"
#include "win32/Persistence.h"
#include "win32/Strings.h"

using namespace vnbase;
using namespace win32_utils;

namespace morvane_dll {
namespace {

constexpr const char* kSource = "FilterGraph";
// The last number is the line that the error reports. It is a constant and does not follow the
// code when lines move. Some sites share their first number, as kNotStopped and kNotPaused do, and
// differ only in the last.
constexpr sErrorSite kNotCreated{0x70001, kSource, 149};
constexpr sErrorSite kNoManager{0x70001, kSource, 205};
constexpr sErrorSite kNoMediaControl{0x70001, kSource, 212};
constexpr sErrorSite kNoMediaEvent{0x70001, kSource, 221};
constexpr sErrorSite kNoGraphConfig{0x70001, kSource, 229};
constexpr sLogSite kLogNotYetStarted{kSource, 300};
constexpr sErrorSite kNotStarted{0x70002, kSource, 307};
constexpr sErrorSite kNotStopped{0x70003, kSource, 318};
constexpr sErrorSite kNotPaused{0x70003, kSource, 329};
constexpr sErrorSite kNotConnected{0x70004, kSource, 393};
constexpr sErrorSite kPinNotDisconnected{0x70005, kSource, 408};
constexpr sErrorSite kPeerNotDisconnected{0x70005, kSource, 415};
constexpr sErrorSite kUncertified{0x70005, kSource, 433};
constexpr sErrorSite kNotAdded{0x70005, kSource, 440};
constexpr sErrorSite kNoStartTime{0x70000, kSource, 509};
constexpr sErrorSite kNoClock{0x70000, kSource, 539};

// Sets a value for as long as the object lives, then puts the old one back.
template <class T>
class CTemporarily {
public:
    // Nested uses unwind in reverse order: a detach inside an attach sets attaching_ from true to
    // false, and its end brings back true, also when an exception ends it.
    CTemporarily(T& target, T value) : target_(target), old_(std::exchange(target, value)) {}
    ~CTemporarily() { target_ = old_; }
    // A copy would put the old value back a second time, perhaps over a newer one.
    CTemporarily(const CTemporarily&) = delete;
    CTemporarily& operator=(const CTemporarily&) = delete;

private:
    T& target_;
    T old_;
};

// An index past the end is no error: it gives null and S_FALSE, so a caller can count up until the
// list ends.
template <class T>
HRESULT getListed(const std::vector<tComPtr<T>>& list, uint32_t index, T** out) {
    *out = index < list.size() ? list[index].share() : nullptr;
    return *out ? S_OK : S_FALSE;
}

bool isInSomeGraph(IBaseFilter& filter) {
    FILTER_INFO info{};
    // QueryFilterInfo hands out a reference to the graph, which adopt takes over so that it is
    // released here.
    return SUCCEEDED(filter.QueryFilterInfo(&info)) && adopt(info.pGraph);
}

// A filter names one graph manager at a time. Added to a second, it would name only that one: the first would
// keep it, and leaving the first graph would take it out of the second. Managers are told apart by identity,
// since an aggregated one names itself to its filters through a pointer of its inner object.
void refuseIfElsewhere(IBaseFilter& filter, IGraphBuilder& manager) {
    FILTER_INFO info{};
    // A filter that can't say where it is gets the benefit of the doubt, and AddFilter decides.
    if (FAILED(filter.QueryFilterInfo(&info))) {
        return;
    }
    const auto graph = adopt(info.pGraph);
    if (!graph || queryInterface<IUnknown>(graph) == queryInterface<IUnknown>(&manager)) {
        return;
    }
    // The name comes from the filter in a fixed array, so it is cut off at the last place in case
    // it has no terminator.
    info.achName[MAX_FILTER_NAME - 1] = L'\0';
    raiseAt(kNotAdded, concat(L"Could not add the filter \"", info.achName,
                              L"\" to the graph, as it is in another graph."));
}

bool isPinOf(IPin& pin, IBaseFilter* filter) {
    PIN_INFO info{};
    return SUCCEEDED(pin.QueryPinInfo(&info)) && adopt(info.pFilter).get() == filter;
}

}  // namespace

// Outlives the graph when others still hold it, which is why it has a plain pointer and not a
// counted one.
class CGraphLink final : public CDelegating<CUnknown, IGraphLink> {
public:
    explicit CGraphLink(CFilterGraph* graph) : graph_(graph) {}

    IDShowFilterGraph* resolve() override {
        const std::scoped_lock lock(lock_);
        // The reference is taken under the lock, so cut() can't return while a caller is between
        // the test and the count. tryAddRef may refuse, and the caller then gets null.
        return graph_ && graph_->tryAddRef() ? graph_ : nullptr;
    }

    void cut() {
        const std::scoped_lock lock(lock_);
        graph_ = nullptr;
    }

private:
    CCriticalSection lock_;
    CFilterGraph* graph_;
};

IUnknown* CFilterGraph::CreateInstance() {
    return asUnknown(new CFilterGraph);
}

CFilterGraph::CFilterGraph() : link_(makeObject<CGraphLink>(this)) {
    raiseIfFailed(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                   IID_IGraphBuilder, builder_.putVoid()),
                  kNotCreated, L"IID_IGraphBuilder could not be build. Due to : ");
    if (!builder_) {
        raiseAt(kNoManager, L"pGraph == 0.");
    }
    tComPtr<IMediaEventEx> events;
    raiseIfFailed(queryInterface(builder_.get(), control_), kNoMediaControl,
                  L"Retrieving IMediaControl interface failed. Due to : ");
    raiseIfFailed(queryInterface(builder_.get(), events), kNoMediaEvent,
                  L"Retrieving IMediaEventEx interface failed. Due to : ");
    raiseIfFailed(queryInterface(builder_.get(), config_), kNoGraphConfig,
                  L"Retrieving IGraphConfig interface failed. Due to : ");
    mediaEvent_.emplace(events);
    // Comes last because an exception from a constructor skips the destructor, which is what
    // revokes the entry.
    registerAsRunning();
}

CFilterGraph::~CFilterGraph() {
    // Cut before anything is torn down, so that no one resolves the link to a half-destroyed
    // graph.
    link_->cut();
    mediaEvent_.reset();
    if (tComPtr<IRunningObjectTable> table;
        tableCookie_ != 0 && SUCCEEDED(GetRunningObjectTable(0, table.put()))) {
        table->Revoke(tableCookie_);
    }
}

// Graph viewers find a graph under this name. It only helps debugging, so a failure is not reported.
void CFilterGraph::registerAsRunning() noexcept {
    wchar_t item[256];
    // The name takes 41 characters, well within the buffer. A process id of 4660 makes it end in
    // "pid 00001234".
    std::swprintf(item, std::size(item), L"FilterGraph %016llX pid %08lx",
                  reinterpret_cast<uintptr_t>(builder_.get()), GetCurrentProcessId());
    tComPtr<IRunningObjectTable> table;
    tComPtr<IMoniker> moniker;
    // Registered with flag 0, the entry is weak and does not keep the manager alive.
    if (FAILED(GetRunningObjectTable(0, table.put())) ||
        FAILED(CreateItemMoniker(L"!", item, moniker.put())) ||
        FAILED(table->Register(0, builder_.get(), moniker.get(), &tableCookie_))) {
        // Zero stands for no entry, and the destructor then revokes nothing.
        tableCookie_ = 0;
    }
}

IGraphLink* CFilterGraph::getLink() {
    return link_.share();
}

// Tries a direct connection first, then lets the manager look for a way through other filters. The
// media type applies to the direct attempt alone. A null pin skips both attempts and raises with
// E_POINTER.
void CFilterGraph::connect(IPin* output, IPin* input, const AM_MEDIA_TYPE* type) {
    if (output && input && SUCCEEDED(builder_->ConnectDirect(output, input, type))) {
        return;
    }
    const auto before = collectGraphFilters(*builder_);
    const HRESULT hr = output && input ? builder_->Connect(output, input) : E_POINTER;
    // What the manager added on its way belongs to this connection alone.
    auto inserted = collectGraphFilters(*builder_);
    // The filters in the graph before are taken out of those in it after: with A and B before, and
    // A, D and B after, D is left.
    std::erase_if(inserted,
                  [&](const auto& filter) { return std::ranges::find(before, filter) != before.end(); });
    if (FAILED(hr)) {
        // A failed attempt may still have left helpers in the graph, so they are removed before
        // the error is raised.
        removeInserted(inserted);
    } else if (!inserted.empty()) {
        bridges_.push_back({tComPtr(output), tComPtr(input), std::move(inserted)});
    }
    raiseIfFailed(hr, kNotConnected, L"Failed to connect the pins. Due to : ");
}

void CFilterGraph::disconnect(IPin* pin) {
    constexpr std::wstring_view kFailure = L"Failed to disconnect the pins. Due to : ";
    // The peer is fetched first, because the pin no longer knows it once disconnected. A null or
    // unconnected pin is silently passed over.
    if (tComPtr<IPin> peer; pin && SUCCEEDED(pin->ConnectedTo(peer.put()))) {
        raiseIfFailed(builder_->Disconnect(pin), kPinNotDisconnected, kFailure);
        // Disconnect breaks only the side that it is given, so each end needs its own call.
        raiseIfFailed(builder_->Disconnect(peer.get()), kPeerNotDisconnected, kFailure);
        // The pin's peer may have been a helper's pin. Taking the bridge apart also frees the pin
        // at its far end.
        takeApartBridges(
            [pin](const sBridge& bridge) { return bridge.output == pin || bridge.input == pin; });
    }
}

// Left connected, the filters that bridged a connection would hold on to both of its pins.
void CFilterGraph::removeInserted(const std::vector<tComPtr<IBaseFilter>>& inserted) {
    if (inserted.empty()) {
        return;
    }
    for (const auto& filter : inserted) {
        tComPtr<IEnumPins> pins;
        if (SUCCEEDED(filter->EnumPins(pins.put())) && pins) {
            // The pins are collected before any is disconnected, so the enumerator is not in use
            // while the filter changes. Failures are ignored, and the remaining pins and filters
            // still get their turn.
            for (const auto& pin : collect<IPin>(*pins)) {
                if (tComPtr<IPin> peer; SUCCEEDED(pin->ConnectedTo(peer.put()))) {
                    builder_->Disconnect(peer.get());
                    builder_->Disconnect(pin.get());
                }
            }
        }
        builder_->RemoveFilter(filter.get());
    }
    filterCache_.clear();
}

// Ended bridges are first moved out of bridges_ and only then dismantled, so the list is complete
// and not being walked while the graph changes.
void CFilterGraph::takeApartBridges(const std::function<bool(const sBridge&)>& ending) {
    std::vector<sBridge> ended;
    for (auto bridge = bridges_.begin(); bridge != bridges_.end();) {
        if (ending(*bridge)) {
            ended.push_back(std::move(*bridge));
            bridge = bridges_.erase(bridge);
        } else {
            ++bridge;
        }
    }
    for (const auto& bridge : ended) {
        removeInserted(bridge.inserted);
    }
}

// Outside an attachment a refusal is returned for the caller to judge, except for a certification
// failure, which raises in both cases.
HRESULT CFilterGraph::addFilter(IBaseFilter* filter, const wchar_t* name) {
    if (attaching_ && filter) {
        refuseIfElsewhere(*filter, *builder_);
    }
    filterCache_.clear();
    const HRESULT hr = builder_->AddFilter(filter, name);
    if (hr == VFW_E_CERTIFICATION_FAILURE) {
        raiseAt(kUncertified, concat(L"Could not add a filter to the graph, cause the filter does not "
                                     L"support uncertified applications(?).\n",
                                     L"Filtername = ", name ? name : L"Unknown", L", COM errordescription = ",
                                     getErrorText(hr), L"\n"));
    }
    // Inside an attachment the refusal has to stop the filter, or a chain, from counting itself as added.
    if (FAILED(hr) && attaching_) {
        raiseAt(kNotAdded, concat(L"Could not add the filter \"", name ? name : L"Unknown",
                                  L"\" to the graph. Due to : ", getErrorText(hr)));
    }
    return hr;
}

HRESULT CFilterGraph::removeFilter(IBaseFilter* filter) {
    filterCache_.clear();
    const HRESULT hr = builder_->RemoveFilter(filter);
    // Only the first refusal is kept, and only if the filter still is in a graph: one that is in
    // none has nothing left to be removed from, so its error must not stop the detachment.
    if (FAILED(hr) && removalRefused_ && SUCCEEDED(*removalRefused_) && isInSomeGraph(*filter)) {
        *removalRefused_ = hr;
    }
    if (SUCCEEDED(hr)) {
        // A bridge is of no use once either filter that it joined has gone. The pins still name
        // their filter after the removal, so they can be matched here.
        takeApartBridges([filter](const sBridge& bridge) {
            return isPinOf(*bridge.output, filter) || isPinOf(*bridge.input, filter);
        });
    }
    return hr;
}

HRESULT CFilterGraph::attachFilter(IDShowFilter* filter) {
    if (!filter) {
        return E_POINTER;
    }
    // Asked before a chain builds itself anew, which would reconfigure members that the other graph uses.
    if (const auto first = innerInterface<IBaseFilter>(filter)) {
        refuseIfElsewhere(*first, *builder_);
    }
    {
        const CTemporarily attaching(attaching_, true);
        // An attachment may start from a handler while detachFilter is waiting. Its removals must
        // not be recorded as refusals of that detachment.
        const CTemporarily noRemoval(removalRefused_, static_cast<HRESULT*>(nullptr));
        filter->addToGraph(this);
    }
    // A sink that makes its list as it is attached shows its first member only now, and leaves one that
    // another graph holds where it is.
    try {
        if (const auto first = innerInterface<IBaseFilter>(filter)) {
            refuseIfElsewhere(*first, *builder_);
        }
    } catch (...) {
        // The filter is in the graph by now, so it is taken out again before the error goes on;
        // attached_ has no entry for it yet.
        const CTemporarily noRemoval(removalRefused_, static_cast<HRESULT*>(nullptr));
        filter->removeFromGraph();
        throw;
    }
    attached_.emplace_back(filter);
    return S_OK;
}

HRESULT CFilterGraph::detachFilter(IDShowFilter* filter) {
    // Keeps the filter alive to the end, even if a handler drops its entry from attached_
    // meanwhile.
    const tComPtr<IDShowFilter> held(filter);
    if (std::ranges::find(attached_, held) == attached_.end()) {
        return E_INVALIDARG;
    }
    HRESULT refused = S_OK;
    {
        // During a removal a refused add is returned and not raised, even when this call comes
        // from within an attachment.
        const CTemporarily notAttaching(attaching_, false);
        const CTemporarily removal(removalRefused_, &refused);
        filter->removeFromGraph();
    }
    // A manager may refuse while the graph runs; the filter stays, to be detached once it has stopped.
    if (FAILED(refused)) {
        return refused;
    }
    // Looked up again: a sink's handler may have attached or detached filters meanwhile.
    if (const auto entry = std::ranges::find(attached_, held); entry != attached_.end()) {
        attached_.erase(entry);
    }
    return S_OK;
}

HRESULT CFilterGraph::getAttachedFilter(uint32_t index, IDShowFilter** filter) {
    return filter ? getListed(attached_, index, filter) : E_POINTER;
}

HRESULT CFilterGraph::getGraphFilter(uint32_t index, IBaseFilter** filter) {
    if (!filter) {
        return E_POINTER;
    }
    // Counting up through the graph takes one enumeration: with three filters, index 0 fills the
    // list, 1 and 2 read it, and 3 gives S_FALSE. Adding or removing a filter empties it, so an
    // index is good only until then.
    if (filterCache_.empty()) {
        filterCache_ = collectGraphFilters(*builder_);
    }
    return getListed(filterCache_, index, filter);
}

void CFilterGraph::start() {
    const HRESULT hr = control_->Run();
    // S_FALSE is a success code: the graph is still on its way to running, so this is logged and
    // nothing is raised.
    if (hr == S_FALSE) {
        logNote(kLogNotYetStarted, "Graph returned S_FALSE, so not yet started ...\n");
    } else if (FAILED(hr)) {
        undoFailedStart();
    }
    raiseIfFailed(hr, kNotStarted, L"Failed to start the graph. Due to : ");
}

void CFilterGraph::undoFailedStart() {
    control_->Stop();
    // A manager may count itself as stopped although some filters got as far as pausing. Those could then be
    // neither disconnected nor removed, and releasing the graph would hang.
    for (const auto& filter : collectGraphFilters(*builder_)) {
        // Starts as paused, so that a filter which reports success without setting the state is
        // stopped too.
        if (FILTER_STATE state = State_Paused;
            FAILED(filter->GetState(0, &state)) || state != State_Stopped) {
            filter->Stop();
        }
    }
}

void CFilterGraph::stop() {
    raiseIfFailed(control_->Stop(), kNotStopped, L"Failed to stop the graph. Due to : ");
}

void CFilterGraph::pause() {
    raiseIfFailed(control_->Pause(), kNotPaused, L"Failed to pause the graph. Due to : ");
}

IReferenceClock* CFilterGraph::getReferenceClock() {
    tComPtr<IMediaFilter> manager;
    tComPtr<IReferenceClock> clock;
    const HRESULT hr = queryInterface(builder_.get(), manager);
    // Without IMediaFilter the error of the query is raised, otherwise that of GetSyncSource.
    raiseIfFailed(manager ? manager->GetSyncSource(clock.put()) : hr, kNoClock,
                  L"Failed to retrieve the reference clock of the graph. Due to : ");
    return clock.detach();
}

void CFilterGraph::getStartTime(REFERENCE_TIME* start) {
    raiseIfFailed(config_->GetStartTime(start), kNoStartTime,
                  L"Failed to retrieve the start reference time of the graph. Due to : ");
}

void CFilterGraph::dumpToLog() {
    std::wstring text;
    dumpGraphXml(*builder_, text);
    logText<kLogDetails, kLogFlagDetails>(text);
}

bool CFilterGraph::addFilterToCache(IDShowFilter* filter) {
    const auto inner = innerInterface<IBaseFilter>(filter);
    // This is the manager's own cache of filters to try when it connects pins, and has nothing to
    // do with filterCache_.
    return inner && SUCCEEDED(config_->AddFilterToCache(inner.get()));
}

IUnknown* CFilterGraph::queryGraphInterface(REFIID iid) {
    // Gives direct access to the manager. Changes made through it pass by attached_ and bridges_.
    return queryByIid(*builder_, iid);
}

HRESULT CFilterGraph::GetClassID(CLSID* clsid) {
    tComPtr<IPersist> persist;
    const HRESULT hr = queryInterface(builder_.get(), persist);
    return persist ? persist->GetClassID(clsid) : hr;
}

HRESULT CFilterGraph::IsDirty() {
    return withPersistStream(*builder_, [](auto& persist) { return persist.IsDirty(); });
}

HRESULT CFilterGraph::Load(IStream* stream) {
    return withPersistStream(*builder_, [&](auto& persist) { return persist.Load(stream); });
}

HRESULT CFilterGraph::Save(IStream* stream, BOOL clearDirty) {
    // Only the manager's own state goes into the stream, and nothing of attached_ or bridges_.
    return withPersistStream(*builder_, [&](auto& persist) { return persist.Save(stream, clearDirty); });
}

HRESULT CFilterGraph::GetSizeMax(ULARGE_INTEGER* size) {
    return withPersistStream(*builder_, [&](auto& persist) { return persist.GetSizeMax(size); });
}

}  // namespace morvane_dll
