#include "vnbase/filter/PinConnection.h"

#include "vnbase/api/IDShowFilterGraph.h"
#include "vnbase/error/Errors.h"
#include "vnbase/filter/InnerInterface.h"
#include "vnbase/log/Log.h"

namespace vnbase {
namespace {

constexpr sLogSite kLogNotConnected{"IDShowFilter", 606};
constexpr sErrorSite kNoGraph{0x70004, "DShowFilter", 400};

void tellDisconnected(const tComPtr<IDShowPin>& pin) {
    if (const auto filter = adopt(pin->getFilter())) {
        filter->onDisconnect(pin.get());
    }
}

}  // namespace

bool connect(IDShowFilter* owner, IDShowPin* pin, IDShowPin* partner, const AM_MEDIA_TYPE* type) {
    if (!owner || !partner || pin->isConnected() || !owner->onConnect(pin)) {
        return false;
    }
    if (!owner->connectPins(pin, partner, type)) {
        owner->onDisconnect(pin);
        return false;
    }
    if (const auto partnerFilter = adopt(partner->getFilter());
        partnerFilter && !partnerFilter->onConnect(partner)) {
        disconnect(owner, pin);
        return false;
    }
    return true;
}

void disconnect(IDShowFilter* owner, IDShowPin* pin) {
    if (!pin->isConnected()) {
        logNote(kLogNotConnected, "disconnect( IDShowPin* pPin ) : Pin is not connected\n");
        return;
    }
    tComPtr<IDShowPin> inputSide(pin);
    tComPtr<IDShowPin> outputSide = adopt(pin->getConnectedPin());
    if (pin->getDirection() == PINDIR_OUTPUT) {
        std::swap(inputSide, outputSide);
    }
    tellDisconnected(inputSide);
    if (owner) {
        owner->disconnectPin(pin);
    }
    tellDisconnected(outputSide);
}

void connectInGraph(IDShowFilter& filter, IDShowPin* output, IDShowPin* input, const AM_MEDIA_TYPE* type) {
    const auto graph = adopt(filter.getFilterGraph());
    if (!graph) {
        raiseAt(kNoGraph, L"Failed to connect the pins, because the filter is not in a graph.");
    }
    graph->connect(innerInterface<IPin>(output).get(), innerInterface<IPin>(input).get(), type);
}

void disconnectInGraph(IDShowFilter& filter, IDShowPin* pin) {
    if (const auto graph = adopt(filter.getFilterGraph())) {
        graph->disconnect(innerInterface<IPin>(pin).get());
    }
}

}  // namespace vnbase
