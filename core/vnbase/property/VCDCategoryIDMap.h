#pragma once

#include <map>
#include <set>
#include <vector>

#include "dsbase/Unknown.h"
#include "vnbase/property/PropertySupport.h"

namespace vnbase {

// Knows the category of each item and who can make it. A device's items stand in the order of their groups'
// IDs.
class CVCDCategoryIDMap final : public CImplements<CUnknown, IVCDCategoryIDMap> {
public:
    bool registerItem(const GUID& item, const wchar_t* category, const GUID& group, tVCDItemCreator creator,
                      uint32_t priority) override;
    Morvane::IVCDPropertyItems* createItems(IDShowFilter* device) override;
    IVCDCategoryIDMap* clone() override;

    // Drops the creators whose code lies in `module`, which is about to be unloaded.
    void forgetModule(HMODULE module);

private:
    class CVCDCategoryMapHolder;

    struct sCreator {
        tVCDItemCreator create;
        uint32_t priority;
        HMODULE module;  // whose code `create` is
    };
    struct sGroup {
        std::set<GUID, sGuidOrder> items;
        std::vector<sCreator> creators;  // in calling order
    };

    std::map<GUID, std::wstring, sGuidOrder> names_;
    std::map<GUID, sGroup, sGuidOrder> groups_;
};

}  // namespace vnbase
