/*
 * Passes both calls to the shared pin functions, with the chain as the filter concerned.
 */
#include "vnbase/chain/FilterChainPin.h"

#include "vnbase/filter/PinConnection.h"

namespace vnbase {

bool CFilterChainPin::connect(IDShowPin* other) {
    return vnbase::connect(chain_.get(), this, other, nullptr);
}

void CFilterChainPin::disconnect() {
    vnbase::disconnect(chain_.get(), this);
}

}  // namespace vnbase
