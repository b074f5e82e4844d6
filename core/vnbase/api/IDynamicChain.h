#pragma once

#include "vnbase/api/Guid.h"

namespace vnbase {

struct IDShowFilter;

// The member list of a chain, which connects output 0 of each member to input 0 of the next. While the chain
// is in a graph, changes are refused with VFW_E_ALREADY_COMMITTED or VFW_E_ALREADY_CONNECTED.
struct IDynamicChain : IUnknown {
    // Whether the members after the first join the graph only when they are connected.
    virtual HRESULT setAddFirstOnly(bool addFirstOnly) = 0;
    virtual HRESULT pushFront(IDShowFilter* filter) = 0;
    virtual HRESULT pushBack(IDShowFilter* filter) = 0;
    virtual HRESULT clear() = 0;
    virtual bool isEmpty() = 0;
};

}  // namespace vnbase

VN_DECLARE_IID(vnbase::IDynamicChain, "{C7952824-2574-4AD1-B741-F1C158F699BE}")
