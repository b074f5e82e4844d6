/*
 * Presents a row of filters as a single filter by forwarding pin questions to its first and last
 * members. Pins are handed out in wrappers that name the chain as their filter. onConnect and
 * onDisconnect switch the links between the members on and off through the derived class, with
 * `connected_` recording the state so that repeated calls do nothing.
 */
#include "vnbase/chain/FilterChain.h"

#include "vnbase/chain/FilterChainPin.h"
#include "vnbase/error/Errors.h"
#include "vnbase/filter/PinConnection.h"
#include "win32/Strings.h"

namespace vnbase {
namespace {

constexpr sErrorSite kMembersNotConnected{5, "FilterChain", 254};

wchar_t* chainName() {
    return win32_utils::copyToTaskMem(L"FilterChain_");
}

}  // namespace

uint32_t CFilterChain::getInputPinCount() {
    const auto first = firstMember();
    return first ? first->getInputPinCount() : 0;
}

uint32_t CFilterChain::getOutputPinCount() {
    const auto last = lastMember();
    return last ? last->getOutputPinCount() : 0;
}

IDShowPin* CFilterChain::getInputPin_(uint32_t index) {
    // An empty chain or a first member without input pins gives null. Otherwise each call makes a
    // new wrapper, so two wrappers of the same pin are different objects.
    return getInputPinCount() > 0 ? wrap(firstMember()->getInputPin_(index)) : nullptr;
}

IDShowPin* CFilterChain::getOutputPin_(uint32_t index) {
    return getOutputPinCount() > 0 ? wrap(lastMember()->getOutputPin_(index)) : nullptr;
}

// Takes over the reference of `memberPin`.
IDShowPin* CFilterChain::wrap(IDShowPin* memberPin) {
    // Adopted before anything else, so the reference is released even when making the wrapper
    // raises.
    const auto inner = adopt(memberPin);
    return inner ? makeObject<CFilterChainPin>(inner, this).detach() : nullptr;
}

wchar_t* CFilterChain::getFriendlyName() {
    return chainName();
}

wchar_t* CFilterChain::getDisplayName() {
    return chainName();
}

wchar_t* CFilterChain::getGraphName() {
    return chainName();
}

IDShowFilterGraph* CFilterChain::getFilterGraph() {
    const auto first = firstMember();
    return first ? first->getFilterGraph() : nullptr;
}

bool CFilterChain::isInGraph() {
    const auto first = firstMember();
    return first && first->isInGraph();
}

bool CFilterChain::onConnect(IDShowPin*) {
    // Once one outer pin has linked the members, a second one finds the work done.
    if (connected_) {
        return true;
    }
    try {
        connectInternal();
        // Set before onMembersConnected, so that if that step raises, a later onDisconnect still
        // breaks the links.
        connected_ = true;
        onMembersConnected();
        return true;
    } catch (const IDShowError& error) {
        raiseAt(kMembersNotConnected, L"Error", error);
    } catch (...) {
        return false;
    }
}

bool CFilterChain::onDisconnect(IDShowPin*) {
    try {
        // The flag is cleared before the links are broken, so it stays cleared even when that
        // raises and the answer is false.
        if (std::exchange(connected_, false)) {
            disconnectInternal();
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool CFilterChain::connectPins(IDShowPin* output, IDShowPin* input, const AM_MEDIA_TYPE* type) {
    try {
        connectInGraph(*this, output, input, type);
        return true;
    } catch (...) {
        return false;
    }
}

void CFilterChain::disconnectPin(IDShowPin* pin) {
    disconnectInGraph(*this, pin);
}

CFilterChain::eLink CFilterChain::connectMembers(IDShowFilter& from, IDShowFilter& to) {
    const auto input = adopt(to.getInputPin_(0));
    const auto output = adopt(from.getOutputPin_(0));
    if (!input || !output) {
        return eLink::Missing;
    }
    if (output->connect(input.get())) {
        return eLink::Made;
    }
    // connect also answers false for pins that are still connected from an earlier time.
    return output->isConnected() && input->isConnected() ? eLink::Standing : eLink::Missing;
}

}  // namespace vnbase
