#pragma once

#include "vnbase/api/IDShowFilterGraph.h"

namespace vnbase {

// Leads to a graph without keeping it alive. A graph holds its filters, so they can't hold the graph in turn.
struct IGraphLink : IUnknown {
    // The graph, or null once it is gone. Any thread may call.
    virtual IDShowFilterGraph* resolve() = 0;
};

// Offered by the library's graphs, for the filter wrappers of every module.
struct IGraphLinkSource : IUnknown {
    virtual IGraphLink* getLink() = 0;
};

}  // namespace vnbase

VN_DECLARE_IID(vnbase::IGraphLinkSource, "{0C6B1F52-7A3E-4D19-9B84-52E6D0A7C3F1}")
