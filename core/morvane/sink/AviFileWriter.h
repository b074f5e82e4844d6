#pragma once

#include "morvane/sink/FilewriterFilter.h"
#include "vnbase/chain/FilterChain.h"

namespace morvane_dll {

// The system's AVI Mux and File writer as one filter, which offers the writer's IFileConfig.
class CAviFileWriter final : public vnbase::CFilterChain {
public:
    // Raises when one of the two can't be made.
    static vnbase::IDShowFilter* CreateInstance();
    CAviFileWriter();

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

    void addToGraph(vnbase::IDShowFilterGraph* graph) override;
    void removeFromGraph() override;
    IUnknown* getInterface(REFIID iid) override;

private:
    void connectInternal() override { connectMembers(*mux_, fileWriter_); }
    void disconnectInternal() override;
    tComPtr<vnbase::IDShowFilter> firstMember() override { return mux_; }
    tComPtr<vnbase::IDShowFilter> lastMember() override { return &fileWriter_; }

    // Aggregated: references on it count on the chain, and its own count never moves. A counted pointer to
    // it here would keep the chain alive for ever.
    CFilewriterFilter fileWriter_;
    const tComPtr<vnbase::IDShowFilter> mux_;
};

}  // namespace morvane_dll
