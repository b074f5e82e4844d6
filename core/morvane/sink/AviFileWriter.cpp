#include "morvane/sink/AviFileWriter.h"

#include "vnbase/api/IDShowPin.h"

using namespace vnbase;

namespace morvane_dll {

IDShowFilter* CAviFileWriter::CreateInstance() {
    return makeObject<CAviFileWriter>().detach();
}

CAviFileWriter::CAviFileWriter() : fileWriter_(GetOwner()), mux_(makeObject<CDShowFilter>(CLSID_AviDest)) {}

HRESULT CAviFileWriter::NonDelegatingQueryInterface(REFIID iid, void** out) {
    return iid == iidOf<IFileConfig>() ? fileWriter_.NonDelegatingQueryInterface(iid, out)
                                       : CFilterChain::NonDelegatingQueryInterface(iid, out);
}

void CAviFileWriter::addToGraph(IDShowFilterGraph* graph) {
    if (!graph) {
        return;
    }
    // The members lost their connection when they left their last graph, whether or not the chain was told.
    markDisconnected();
    mux_->addToGraph(graph);
    try {
        fileWriter_.addToGraph(graph);
    } catch (...) {
        mux_->removeFromGraph();
        throw;
    }
}

void CAviFileWriter::removeFromGraph() {
    mux_->removeFromGraph();
    fileWriter_.removeFromGraph();
}

IUnknown* CAviFileWriter::getInterface(REFIID iid) {
    IUnknown* ofMux = mux_->getInterface(iid);
    return ofMux ? ofMux : fileWriter_.getInterface(iid);
}

void CAviFileWriter::disconnectInternal() {
    if (const auto output = adopt(mux_->getOutputPin_(0))) {
        output->disconnect();
    }
}

}  // namespace morvane_dll
