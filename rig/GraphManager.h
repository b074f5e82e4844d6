#pragma once

#include <vector>

#include "rig/Faults.h"
#include "rig/Registration.h"

namespace rig {

// While this exists, each new graph manager is the system's own with what Wine's lacks added: IAMStats,
// IPersistStream, and the start time and filter cache of IGraphConfig. It must outlive those graphs.
class CGraphManager {
public:
    static constexpr REFERENCE_TIME kStartTime = 1'234'567;
    static constexpr std::string_view kSavedGraph = "a saved graph";

    struct sStatistic {
        std::wstring name;
        std::vector<double> values;
    };

    CGraphManager();

    std::vector<IID> withheld;  // interfaces that the graphs do not offer
    size_t filtersCached = 0;
    std::vector<sStatistic> statistics;  // written by streaming threads: read it while the graph is stopped
    CFaults faults;

private:
    const CServedClass served_;
};

}  // namespace rig
