/*
 * Keeps a changeable list of filters and takes it into a graph, through its connections and out
 * again. addToGraph fills the list and adds the members, connecting links each neighbouring pair,
 * and removal breaks the links before it takes the members out. The flags `joined` and `linked`
 * record for each member what this chain did, and the undoing steps consult them so that shared
 * members keep what others set up. `added_` stands for the list as a whole and blocks changes to
 * it while it is set.
 */
#include "vnbase/chain/DynamicFilterChain.h"

#include <exception>
#include <ranges>

#include "vnbase/api/IDShowFilterGraph.h"
#include "vnbase/api/IDShowPin.h"
#include "vnbase/error/Errors.h"
#include "vnbase/log/Log.h"
#include "win32/Strings.h"

namespace vnbase {
namespace {

constexpr const char* kSource = "DynamicFilterChain";
constexpr sErrorSite kConnectRaised{0x10003, kSource, 209};
constexpr sErrorSite kConnectFailed{0x10003, kSource, 214};
constexpr sLogSite kLogDisconnectException{kSource, 231};
constexpr sLogSite kLogDisconnectFailed{kSource, 236};

tComPtr<IDShowPin> inputOf(IDShowFilter& filter) {
    // The count is asked first, so pin 0 is requested only from a filter that has one.
    return filter.getInputPinCount() > 0 ? adopt(filter.getInputPin_(0)) : nullptr;
}

tComPtr<IDShowPin> outputOf(IDShowFilter& filter) {
    return filter.getOutputPinCount() > 0 ? adopt(filter.getOutputPin_(0)) : nullptr;
}

// For an entry of a walk that never raises: without memory for the name, the entry goes without it.
tTaskMem<wchar_t> displayNameOf(IDShowFilter& filter) noexcept {
    try {
        return tTaskMem<wchar_t>(filter.getDisplayName());
    } catch (...) {
        return {};
    }
}

}  // namespace

HRESULT CDynamicFilterChain::checkDetached() {
    if (added_) {
        return VFW_E_ALREADY_COMMITTED;
    }
    return isChainConnected() ? VFW_E_ALREADY_CONNECTED : S_OK;
}

HRESULT CDynamicFilterChain::checkIdle() {
    const HRESULT hr = checkDetached();
    // Stricter than checkDetached: isInGraph asks the first member, so the list is also refused
    // when someone else put that member in a graph.
    return SUCCEEDED(hr) && isInGraph() ? VFW_E_ALREADY_COMMITTED : hr;
}

HRESULT CDynamicFilterChain::setAddFirstOnly(bool addFirstOnly) {
    const HRESULT hr = checkIdle();
    if (SUCCEEDED(hr)) {
        addFirstOnly_ = addFirstOnly;
    }
    return hr;
}

HRESULT CDynamicFilterChain::insert(std::vector<sMember>::iterator position, IDShowFilter* filter) {
    if (added_) {
        return VFW_E_ALREADY_COMMITTED;
    }
    if (!filter) {
        return E_POINTER;
    }
    members_.insert(position, sMember{filter});
    return S_OK;
}

HRESULT CDynamicFilterChain::pushFront(IDShowFilter* filter) {
    return insert(members_.begin(), filter);
}

HRESULT CDynamicFilterChain::pushBack(IDShowFilter* filter) {
    return insert(members_.end(), filter);
}

HRESULT CDynamicFilterChain::clear() {
    const HRESULT hr = checkIdle();
    if (SUCCEEDED(hr)) {
        members_.clear();
    }
    return hr;
}

HRESULT CDynamicFilterChain::clearAfterRemoval() {
    const HRESULT hr = checkDetached();
    if (SUCCEEDED(hr)) {
        members_.clear();
    }
    return hr;
}

void CDynamicFilterChain::addToGraph(IDShowFilterGraph* graph) {
    if (!graph) {
        return;
    }
    // A graph that is destroyed does not tell its filters, so the chain catches up on leaving it now.
    if (added_ && !isEmpty() && !isInGraph()) {
        removeFromGraph();
    }

    // The copy includes the `joined` and `linked` flags, so a failure also undoes what buildChain
    // did to the list.
    const auto membersBefore = members_;
    const bool addedBefore = added_;
    std::vector<tComPtr<IDShowFilter>> joinedNow;
    try {
        buildChain(graph);
        // Set after buildChain, because pushFront and pushBack refuse while it is set. It is set
        // even when each member turns out to be in a graph already and none is joined below.
        added_ = true;
        // With addFirstOnly_ and three members, the loop ends after index 0; connectAllMembers
        // adds the other two when the chain is connected.
        for (size_t i = 0; i < members_.size() && (i == 0 || !addFirstOnly_); ++i) {
            if (join(members_[i], graph)) {
                joinedNow.push_back(members_[i].filter);
            }
        }
    } catch (...) {
        for (const auto& member : joinedNow) {
            member->removeFromGraph();
        }
        members_ = membersBefore;
        added_ = addedBefore;
        throw;
    }
}

void CDynamicFilterChain::removeFromGraph() {
    // Cleared first, so that an onDisconnect that arrives while the links are being broken does
    // not start disconnectInternal a second time.
    markDisconnected();
    disconnectInternal();
    bool kept = false;
    for (size_t i = 0; i < members_.size(); ++i) {
        sMember& member = members_[i];
        if (!member.joined) {
            continue;
        }
        // Another chain that connected through the member since it was added records through it now.
        if (carriesOthersConnection(i)) {
            member.joined = false;
            continue;
        }
        member.filter->removeFromGraph();
        // A manager may refuse to let a member go; the chain then still counts as added.
        member.joined = adopt(member.filter->getFilterGraph()) != nullptr;
        // One member that stays is enough to keep the chain counted as added, which keeps the list
        // locked and lets a later call try again.
        kept = kept || member.joined;
    }
    added_ = kept;
}

IUnknown* CDynamicFilterChain::getInterface(REFIID iid) {
    for (const auto& member : members_) {
        // The first member in list order that has the interface wins, and its pointer is passed on
        // as it came.
        if (IUnknown* found = member.filter->getInterface(iid)) {
            return found;
        }
    }
    return nullptr;
}

bool CDynamicFilterChain::join(sMember& member, IDShowFilterGraph* graph) {
    if (member.filter->isInGraph()) {
        return false;
    }
    member.filter->addToGraph(graph);
    // addToGraph returns nothing, so the member itself is asked whether it really joined.
    member.joined = member.filter->isInGraph();
    return member.joined;
}

std::vector<tComPtr<IDShowFilter>> CDynamicFilterChain::members() const {
    std::vector<tComPtr<IDShowFilter>> filters;
    filters.reserve(members_.size());
    for (const sMember& member : members_) {
        filters.push_back(member.filter);
    }
    return filters;
}

bool CDynamicFilterChain::connectAllMembers() {
    IDShowFilter& first = *members_.front().filter;
    // The connection of the chain's own input, which brought the chain here, is the chain's.
    if (const auto input = inputOf(first); input && input->isConnected()) {
        members_.front().linked = true;
    }
    if (members_.size() == 1) {
        // A member that is a chain itself connects its own members now.
        first.onConnect(adopt(first.getInputPin_(0)).get());
        return true;
    }
    // The graph is that of the first member. When there is none, the members are linked without
    // being added.
    const auto graph = adopt(getFilterGraph());
    for (size_t i = 1; i < members_.size(); ++i) {
        // After a disconnection the member is still in the graph.
        if (addFirstOnly_ && graph) {
            join(members_[i], graph.get());
        }
        const eLink link = connectMembers(*members_[i - 1].filter, *members_[i].filter);
        if (link == eLink::Missing) {
            return false;
        }
        // A standing link leaves the flag as it was: still ours if an earlier call made it,
        // otherwise someone else's, which disconnectInternal must not break.
        members_[i].linked = members_[i].linked || link == eLink::Made;
    }
    return true;
}

// An empty list counts as connected. On failure the links made so far are broken before raising;
// an IDShowError is passed on as the cause, while a missing link or a foreign exception is
// reported without one.
void CDynamicFilterChain::connectInternal() {
    constexpr const wchar_t* kFailure = L"Failed to connect internal chain.";
    try {
        if (members_.empty() || connectAllMembers()) {
            return;
        }
    } catch (const IDShowError& error) {
        disconnectInternal();
        raiseAt(kConnectRaised, kFailure, error);
    } catch (...) {
        // Reported below, like a refusal.
    }
    disconnectInternal();
    raiseAt(kConnectFailed, kFailure);
}

void CDynamicFilterChain::disconnectInternal() {
    // Goes from the last member to the first, so the chain's own input is broken after the links
    // between the members.
    for (auto& member : std::views::reverse(members_)) {
        disconnectInput(member, member.linked);
    }
}

// Meant to run after disconnectInternal. A link of ours that could not be broken still has its
// flag set, so it is not mistaken for another chain's.
bool CDynamicFilterChain::carriesOthersConnection(size_t index) const {
    IDShowFilter& filter = *members_[index].filter;
    const auto input = inputOf(filter);
    if (input && input->isConnected() && !members_[index].linked) {
        return true;
    }
    const auto output = outputOf(filter);
    // The link behind a member is recorded at its successor: for index 1 of three,
    // members_[2].linked tells whether the output is ours. The last member has no successor, so a
    // connected output there belongs to someone else.
    const bool linkedOnward = index + 1 < members_.size() && members_[index + 1].linked;
    return output && output->isConnected() && !linkedOnward;
}

void CDynamicFilterChain::disconnectInput(sMember& member, bool ownsConnection) {
    constexpr const char* kFailure = "Failed to disconnect input pin of filter : ";
    IDShowFilter& filter = *member.filter;
    try {
        const auto input = inputOf(filter);
        // A connection that someone else made stays.
        if (!input || (!ownsConnection && input->isConnected())) {
            return;
        }
        input->disconnect();
        // Reached only when disconnect did not raise. After a failure the flag stays set, so the
        // next disconnection tries this input again.
        member.linked = false;
    } catch (const std::exception& exception) {
        logError(kLogDisconnectException, kFailure, displayNameOf(filter).get(),
                 "\nFailed with the exception : ", exception.what(), "\n");
    } catch (...) {
        logError(kLogDisconnectFailed, kFailure, displayNameOf(filter).get(), "\n");
    }
}

tComPtr<IDShowFilter> CDynamicFilterChain::firstMember() {
    return members_.empty() ? nullptr : members_.front().filter;
}

tComPtr<IDShowFilter> CDynamicFilterChain::lastMember() {
    return members_.empty() ? nullptr : members_.back().filter;
}

}  // namespace vnbase
