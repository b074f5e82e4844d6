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

void disconnectInput(IDShowFilter& member) {
    constexpr const char* kFailure = "Failed to disconnect input pin of filter : ";
    try {
        if (member.getInputPinCount() == 0) {
            return;
        }
        if (const auto input = adopt(member.getInputPin_(0))) {
            input->disconnect();
        }
    } catch (const std::exception& exception) {
        logError(kLogDisconnectException, kFailure, win32_utils::adoptString(member.getDisplayName()),
                 "\nFailed with the exception : ", exception.what(), "\n");
    } catch (...) {
        logError(kLogDisconnectFailed, kFailure, win32_utils::adoptString(member.getDisplayName()), "\n");
    }
}

}  // namespace

HRESULT CDynamicFilterChain::checkIdle() {
    if (added_) {
        return VFW_E_ALREADY_COMMITTED;
    }
    if (isChainConnected()) {
        return VFW_E_ALREADY_CONNECTED;
    }
    return isInGraph() ? VFW_E_ALREADY_COMMITTED : S_OK;
}

HRESULT CDynamicFilterChain::setAddFirstOnly(bool addFirstOnly) {
    const HRESULT hr = checkIdle();
    if (SUCCEEDED(hr)) {
        addFirstOnly_ = addFirstOnly;
    }
    return hr;
}

HRESULT CDynamicFilterChain::insert(std::vector<tComPtr<IDShowFilter>>::iterator position,
                                    IDShowFilter* filter) {
    if (added_) {
        return VFW_E_ALREADY_COMMITTED;
    }
    if (!filter) {
        return E_POINTER;
    }
    members_.emplace(position, filter);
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

void CDynamicFilterChain::addToGraph(IDShowFilterGraph* graph) {
    // A graph that is destroyed does not tell its filters, so the chain catches up on leaving it now.
    if (added_ && !isEmpty() && !isInGraph()) {
        removeFromGraph();
    }

    const auto membersBefore = members_;
    const bool addedBefore = added_;
    size_t joined = 0;
    try {
        buildChain(graph);
        added_ = true;
        for (; joined < members_.size() && (joined == 0 || !addFirstOnly_); ++joined) {
            members_[joined]->addToGraph(graph);
        }
    } catch (...) {
        for (size_t i = 0; i < joined; ++i) {
            members_[i]->removeFromGraph();
        }
        members_ = membersBefore;
        added_ = addedBefore;
        throw;
    }
}

void CDynamicFilterChain::removeFromGraph() {
    markDisconnected();
    disconnectInternal();
    bool kept = false;
    for (const auto& member : members_) {
        member->removeFromGraph();
        // A manager may refuse to let a member go; the chain then still counts as added.
        kept = kept || adopt(member->getFilterGraph());
    }
    added_ = kept;
}

IUnknown* CDynamicFilterChain::getInterface(REFIID iid) {
    for (const auto& member : members_) {
        if (IUnknown* found = member->getInterface(iid)) {
            return found;
        }
    }
    return nullptr;
}

bool CDynamicFilterChain::connectAllMembers() {
    if (members_.size() == 1) {
        // A member that is a chain itself connects its own members now.
        members_.front()->onConnect(adopt(members_.front()->getInputPin_(0)).get());
        return true;
    }
    const auto graph = adopt(getFilterGraph());
    for (size_t i = 1; i < members_.size(); ++i) {
        // After a disconnection the member is still in the graph.
        if (addFirstOnly_ && graph && !members_[i]->isInGraph()) {
            members_[i]->addToGraph(graph.get());
        }
        if (!connectMembers(*members_[i - 1], *members_[i])) {
            return false;
        }
    }
    return true;
}

void CDynamicFilterChain::connectInternal() {
    constexpr const wchar_t* kFailure = L"Failed to connect internal chain.";
    try {
        if (connectAllMembers()) {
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
    for (const auto& member : std::views::reverse(members_)) {
        disconnectInput(*member);
    }
}

tComPtr<IDShowFilter> CDynamicFilterChain::firstMember() {
    return members_.empty() ? nullptr : members_.front();
}

tComPtr<IDShowFilter> CDynamicFilterChain::lastMember() {
    return members_.empty() ? nullptr : members_.back();
}

}  // namespace vnbase
