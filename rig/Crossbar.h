#pragma once

#include <set>
#include <vector>

#include "rig/Faults.h"
#include "rig/Registration.h"

namespace rig {

// A software crossbar that the system's filter mapper finds by the medium of its output, for the life of this
// object. Give a camera the same medium as its inputMedium.
class CCrossbar {
public:
    explicit CCrossbar(const REGPINMEDIUM& outputMedium);

    const REGPINMEDIUM medium;
    std::vector<LONG> inputTypes{PhysConn_Video_Composite, PhysConn_Video_SVideo, PhysConn_Audio_Line};
    std::vector<LONG> outputTypes{PhysConn_Audio_AudioDecoder, PhysConn_Video_VideoDecoder};
    std::set<LONG> refusingOutputs;
    std::map<LONG, LONG> routes;  // the input of each routed output
    CFaults faults;

private:
    const CListedFilter listing_;
};

}  // namespace rig
