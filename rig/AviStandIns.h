#pragma once

#include "rig/Faults.h"
#include "rig/Registration.h"

namespace rig {

// While this exists, the AVI Mux and the File writer are a pair that can record, which Wine's own can't. It
// must outlive the filters made from it, and it puts nothing into the registry.
//
// The pair writes one video stream from each start of the graph to its stop. A frame's place follows from its
// time, counted from the first frame's: places that are passed over stay empty, and a frame whose place is
// taken is lost. The writer refuses the name of a file that can't be created.
class CAviStandIns {
public:
    CAviStandIns();

    bool hasFileSinkFilter2 = true;  // false: the writer offers only IFileSinkFilter
    CFaults faults;

private:
    const CServedClass mux_;
    const CServedClass writer_;
};

}  // namespace rig
