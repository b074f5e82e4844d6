#include "morvane/graph/GraphDump.h"

#include <algorithm>

#include "vnbase/api/IDShowPin.h"
#include "vnbase/filter/DShowFilter.h"
#include "win32/Enumerate.h"
#include "win32/Strings.h"

using namespace vnbase;
using namespace win32_utils;

namespace morvane_dll {
namespace {

using tFilter = tComPtr<IDShowFilter>;

// A wrapper with the filter that it wraps. Wrappers are made afresh for each pin that is followed, so filters
// are told apart by what they wrap, which is asked once per wrapper.
struct sFilter {
    explicit sFilter(tFilter wrapper)
        : wrapper(std::move(wrapper)), identity(innerInterface<IBaseFilter>(this->wrapper)) {}

    tFilter wrapper;
    tComPtr<IBaseFilter> identity;
};

template <class Filters>
bool contains(const Filters& filters, const sFilter& wanted) {
    return std::ranges::any_of(filters,
                               [&](const auto& filter) { return filter.identity == wanted.identity; });
}

void forget(std::vector<sFilter>& filters, const sFilter& visited) {
    std::erase_if(filters, [&](const sFilter& filter) { return filter.identity == visited.identity; });
}

std::wstring nameOf(const tFilter& filter) {
    return adoptString(filter->getGraphName());
}

// The pin at the other end of a connection, and its filter. Both are null for an unconnected pin.
struct sPeer {
    sPeer() = default;
    explicit sPeer(const tComPtr<IDShowPin>& own) {
        if (own && own->isConnected()) {
            pin.attach(own->getConnectedPin());
            filter.attach(pin->getFilter());
        }
    }

    tComPtr<IDShowPin> pin;
    tFilter filter;
};

tFilter findUpstreamFilter(const tFilter& filter) {
    for (uint32_t i = 0; i < filter->getInputPinCount(); ++i) {
        if (const sPeer peer(adopt(filter->getInputPin_(i))); peer.filter) {
            return peer.filter;
        }
    }
    return nullptr;
}

// Both walks remember their path, so that they end in a graph with a cycle too.
tFilter findSourceFilter(const tFilter& start) {
    std::vector<sFilter> path;
    path.emplace_back(start);
    for (tFilter next; (next = findUpstreamFilter(path.back().wrapper));) {
        sFilter upstream(std::move(next));
        if (contains(path, upstream)) {
            break;
        }
        path.push_back(std::move(upstream));
    }
    return path.back().wrapper;
}

void writeFilterElement(const tFilter& filter, std::wstring& text) {
    text += concat(L"<Filter id=\"", nameOf(filter), L"\" clsid =\"", filter->getClassID(), L"\" />\n");
}

void writeConnectElement(const tFilter& filter, IDShowPin& output, const sPeer& peer, std::wstring& text) {
    text += concat(L"<connect direct=\"yes\" src=\"", nameOf(filter), L"\" srcpin=\"",
                   adoptString(output.getId()), L"\" dest=\"", nameOf(peer.filter), L"\" destpin=\"",
                   adoptString(peer.pin->getId()), L"\" />\n");
}

// A filter on the path of the downstream walk. It holds the output that the walk went down from it, and that
// pin's peer, until the walk comes back.
struct sStep : sFilter {
    using sFilter::sFilter;

    uint32_t nextOutput = 0;
    tComPtr<IDShowPin> output;
    sPeer peer;
};

// Depth first, with the path on the heap, so that a long line does not exhaust the stack. A connection is
// followed unless it leads back to a filter on the path; a filter below a merge is walked once for each path
// that reaches it. The pin count is asked again before every index, as a filter may change its pins.
void writeConnections(const tFilter& source, std::vector<sFilter>& unvisited, std::wstring& text) {
    std::vector<sStep> path;
    path.emplace_back(source);
    forget(unvisited, path.back());
    while (!path.empty()) {
        sStep& step = path.back();
        step.peer = {};
        step.output = nullptr;
        if (step.nextOutput >= step.wrapper->getOutputPinCount()) {
            path.pop_back();
            continue;
        }
        step.output = adopt(step.wrapper->getOutputPin_(step.nextOutput++));
        step.peer = sPeer(step.output);
        if (!step.peer.filter) {
            continue;
        }
        writeConnectElement(step.wrapper, *step.output, step.peer, text);
        if (sStep next(step.peer.filter); !contains(path, next)) {
            forget(unvisited, next);
            path.push_back(std::move(next));
        }
    }
}

}  // namespace

std::vector<tComPtr<IBaseFilter>> collectGraphFilters(IFilterGraph& graph) {
    tComPtr<IEnumFilters> filters;
    if (FAILED(graph.EnumFilters(filters.put())) || !filters) {
        return {};
    }
    return collect<IBaseFilter>(*filters);
}

void dumpGraphXml(IFilterGraph& graph, std::wstring& text) {
    text += L"<Graph>\n";
    std::vector<sFilter> unvisited;
    for (const auto& filter : collectGraphFilters(graph)) {
        unvisited.emplace_back(makeObject<CDShowFilter>(filter));
        writeFilterElement(unvisited.back().wrapper, text);
    }
    while (!unvisited.empty()) {
        const sFilter next = unvisited.front();
        writeConnections(findSourceFilter(next.wrapper), unvisited, text);
        forget(unvisited, next);
    }
    text += L"</Graph>\n";
}

}  // namespace morvane_dll
