#pragma once

#include "vnbase/api/Guid.h"

namespace vnbase {

struct IDShowFilterGraph;
struct IDShowPin;

// One DirectShow filter, or a chain of them that acts as one.
struct IDShowFilter : IUnknown {
    // The counts and the pin lookups raise when the filter's pins can't be enumerated.
    virtual uint32_t getInputPinCount() = 0;
    virtual uint32_t getOutputPinCount() = 0;
    // Pins count from 0; null past the last one.
    virtual IDShowPin* getInputPin_(uint32_t index) = 0;
    virtual IDShowPin* getOutputPin_(uint32_t index) = 0;

    // The names of the object info that the filter was made from, or null. The three names are copies for
    // CoTaskMemFree, and throw std::bad_alloc when they can't be copied.
    virtual wchar_t* getFriendlyName() = 0;
    virtual wchar_t* getDisplayName() = 0;

    // The graph that the filter was added to; null before that, after its removal, and once the graph is
    // gone.
    virtual IDShowFilterGraph* getFilterGraph() = 0;
    virtual bool isInGraph() = 0;
    // The name that the graph gave the filter, never null. Raises when the filter does not say.
    virtual wchar_t* getGraphName() = 0;
    // The graph calls these two from attachFilter and detachFilter. A sink builds itself when it is added,
    // and raises when it can't. Given no graph, addToGraph does nothing.
    virtual void addToGraph(IDShowFilterGraph* graph) = 0;
    virtual void removeFromGraph() = 0;

    // GUID_NULL when there is none.
    virtual GUID getClassID() = 0;
    // That interface of the DirectShow filter inside, to be cast to its type; null when it has none.
    virtual IUnknown* getInterface(REFIID iid) = 0;

    // IDShowPin::connect and disconnect call these four. Answering false from onConnect refuses the
    // connection.
    virtual bool onConnect(IDShowPin* pin) = 0;
    virtual bool onDisconnect(IDShowPin* pin) = 0;
    // Connects through the graph. On failure a single filter raises, and a chain answers false.
    virtual bool connectPins(IDShowPin* output, IDShowPin* input, const AM_MEDIA_TYPE* type) = 0;
    virtual void disconnectPin(IDShowPin* pin) = 0;
};

}  // namespace vnbase

VN_DECLARE_IID(vnbase::IDShowFilter, "{5B25A5D5-E09E-4BA9-BE10-C3FC5B61829E}")
