#pragma once

#include <vector>

#include "vnbase/api/IDynamicChain.h"
#include "vnbase/chain/FilterChain.h"

namespace vnbase {

// A chain whose members are a list that can be changed while the chain is in no graph.
class CDynamicFilterChain : public CImplements<CFilterChain, IDynamicChain> {
public:
    explicit CDynamicFilterChain(bool addFirstOnly) : addFirstOnly_(addFirstOnly) {}

    HRESULT setAddFirstOnly(bool addFirstOnly) override;
    HRESULT pushFront(IDShowFilter* filter) override;
    HRESULT pushBack(IDShowFilter* filter) override;
    HRESULT clear() override;
    bool isEmpty() override { return members_.empty(); }

    // When this raises, the list is as it was before and no member is in the graph.
    void addToGraph(IDShowFilterGraph* graph) override;
    // Keeps the list.
    void removeFromGraph() override;
    IUnknown* getInterface(REFIID iid) override;

protected:
    // The first step of addToGraph, in which a derived chain fills its list.
    virtual void buildChain(IDShowFilterGraph* /*graph*/) {}

    void connectInternal() override;
    // Also breaks the connection of the chain's own input. Never raises.
    void disconnectInternal() override;
    tComPtr<IDShowFilter> firstMember() override;
    tComPtr<IDShowFilter> lastMember() override;

private:
    HRESULT checkIdle();
    HRESULT insert(std::vector<tComPtr<IDShowFilter>>::iterator position, IDShowFilter* filter);
    bool connectAllMembers();

    std::vector<tComPtr<IDShowFilter>> members_;
    bool added_ = false;
    bool addFirstOnly_;
};

}  // namespace vnbase
