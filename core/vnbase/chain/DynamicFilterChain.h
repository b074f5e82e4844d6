#pragma once

#include <vector>

#include "vnbase/api/IDynamicChain.h"
#include "vnbase/chain/FilterChain.h"

namespace vnbase {

// A chain whose members are a list that can be changed while the chain is in no graph. A member may be shared
// with other chains: the chain takes out of the graph only the members that it put in, and breaks only the
// connections that it made. A member that it finds in a graph already keeps its graph and its connections,
// and so does one that it added but that another chain has connected through since.
class CDynamicFilterChain : public CImplements<CFilterChain, IDynamicChain> {
public:
    explicit CDynamicFilterChain(bool addFirstOnly) : addFirstOnly_(addFirstOnly) {}

    HRESULT setAddFirstOnly(bool addFirstOnly) override;
    HRESULT pushFront(IDShowFilter* filter) override;
    HRESULT pushBack(IDShowFilter* filter) override;
    HRESULT clear() override;
    bool isEmpty() override { return members_.empty(); }

    // When this raises, the list is as it was before and no member that this call added is in the graph.
    void addToGraph(IDShowFilterGraph* graph) override;
    // Keeps the list.
    void removeFromGraph() override;
    IUnknown* getInterface(REFIID iid) override;

protected:
    // The first step of addToGraph, in which a derived chain fills its list.
    virtual void buildChain(IDShowFilterGraph* /*graph*/) {}

    void connectInternal() override;
    // Also breaks the connection of the chain's own input, when it was made to connect the chain. Never
    // raises.
    void disconnectInternal() override;
    tComPtr<IDShowFilter> firstMember() override;
    tComPtr<IDShowFilter> lastMember() override;
    // The members in list order, each with a new reference.
    std::vector<tComPtr<IDShowFilter>> members() const;

    // Empties the list once the chain has left its graph, for a chain that builds it anew at each attachment.
    // Refused as clear is while the chain counts as added or connected, but not for a first member that stays
    // in a graph without the chain, as one that the chain found there does.
    HRESULT clearAfterRemoval();

private:
    struct sMember {
        tComPtr<IDShowFilter> filter;
        // This chain added it to the graph, and it has not left since.
        bool joined = false;
        // This chain made the connection of its input pin 0, and has not broken it since. For the first
        // member that is the chain's own input, connected when the chain came to connect its members.
        bool linked = false;
    };

    HRESULT checkDetached();
    HRESULT checkIdle();
    HRESULT insert(std::vector<sMember>::iterator position, IDShowFilter* filter);
    // Adds the member to the graph unless it is in one already; true when it was added now.
    static bool join(sMember& member, IDShowFilterGraph* graph);
    bool connectAllMembers();
    static void disconnectInput(sMember& member, bool ownsConnection);
    // Whether a pin of the member is connected other than by this chain.
    bool carriesOthersConnection(size_t index) const;

    std::vector<sMember> members_;
    bool added_ = false;
    bool addFirstOnly_;
};

}  // namespace vnbase
