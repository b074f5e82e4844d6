#pragma once

#include "vnbase/api/IDShowFilter.h"
#include "vnbase/api/IDShowPin.h"

// Every pin connects and disconnects through the first two functions, so that the filters on both sides are
// told in a fixed order. In each, `owner` is the filter of `pin`.
namespace vnbase {

// Tells the owner, connects the output `pin` to `partner`, and tells the partner's filter. A refusal undoes
// what was done and gives false; errors pass through.
bool connect(IDShowFilter* owner, IDShowPin* pin, IDShowPin* partner, const AM_MEDIA_TYPE* type);

// Tells the filter of the input side, breaks the connection, and tells the filter of the output side.
void disconnect(IDShowFilter* owner, IDShowPin* pin);

// The work of IDShowFilter::connectPins and disconnectPin. For a filter without a graph the first raises and
// the second does nothing.
void connectInGraph(IDShowFilter& filter, IDShowPin* output, IDShowPin* input, const AM_MEDIA_TYPE* type);
void disconnectInGraph(IDShowFilter& filter, IDShowPin* pin);

}  // namespace vnbase
