#pragma once

#include <string>
#include <vector>

#include "win32/ComPtr.h"

namespace morvane_dll {

// All filters of a graph manager, in its own order; none when it does not list them.
std::vector<tComPtr<IBaseFilter>> collectGraphFilters(IFilterGraph& graph);

// Appends the graph's filters and connections as XML. It is for reading by people, and nothing is escaped.
void dumpGraphXml(IFilterGraph& graph, std::wstring& text);

}  // namespace morvane_dll
