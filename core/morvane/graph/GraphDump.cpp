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
using tFilters = std::vector<tFilter>;

std::wstring nameOf(const tFilter& filter) {
    return adoptString(filter->getGraphName());
}

bool isSameFilter(const tFilter& a, const tFilter& b) {
    return innerInterface<IBaseFilter>(a) == innerInterface<IBaseFilter>(b);
}

bool contains(const tFilters& filters, const tFilter& wanted) {
    return std::ranges::any_of(filters, [&](const tFilter& filter) { return isSameFilter(filter, wanted); });
}

void forget(tFilters& filters, const tFilter& visited) {
    std::erase_if(filters, [&](const tFilter& filter) { return isSameFilter(filter, visited); });
}

// The pin at the other end of a connection, and its filter. Both are null for an unconnected pin.
struct sPeer {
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
    tFilters path{start};
    for (tFilter next; (next = findUpstreamFilter(path.back())) && !contains(path, next);) {
        path.push_back(next);
    }
    return path.back();
}

void writeFilterElement(const tFilter& filter, std::wstring& text) {
    text += concat(L"<Filter id=\"", nameOf(filter), L"\" clsid =\"", filter->getClassID(), L"\" />\n");
}

void writeConnectElement(const tFilter& filter, IDShowPin& output, const sPeer& peer, std::wstring& text) {
    text += concat(L"<connect direct=\"yes\" src=\"", nameOf(filter), L"\" srcpin=\"",
                   adoptString(output.getId()), L"\" dest=\"", nameOf(peer.filter), L"\" destpin=\"",
                   adoptString(peer.pin->getId()), L"\" />\n");
}

void writeConnections(const tFilter& filter, tFilters path, tFilters& unvisited, std::wstring& text) {
    forget(unvisited, filter);
    path.push_back(filter);
    for (uint32_t i = 0; i < filter->getOutputPinCount(); ++i) {
        const auto output = adopt(filter->getOutputPin_(i));
        if (const sPeer peer(output); peer.filter) {
            writeConnectElement(filter, *output, peer, text);
            if (!contains(path, peer.filter)) {
                writeConnections(peer.filter, path, unvisited, text);
            }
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
    tFilters unvisited;
    for (const auto& filter : collectGraphFilters(graph)) {
        unvisited.push_back(makeObject<CDShowFilter>(filter));
        writeFilterElement(unvisited.back(), text);
    }
    while (!unvisited.empty()) {
        const tFilter next = unvisited.front();
        writeConnections(findSourceFilter(next), {}, unvisited, text);
        forget(unvisited, next);
    }
    text += L"</Graph>\n";
}

}  // namespace morvane_dll
