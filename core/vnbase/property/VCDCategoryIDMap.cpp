#include "vnbase/property/VCDCategoryIDMap.h"

#include <algorithm>

#include "vnbase/property/BSTRCollection.h"
#include "vnbase/property/VCDPropertyItems.h"

using namespace Morvane;
using namespace win32_utils;

namespace vnbase {
namespace {

HMODULE moduleOf(tVCDItemCreator creator) {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<const wchar_t*>(creator), &module);
    return module;
}

}  // namespace

// The categories of the items of one collection.
class CVCDCategoryIDMap::CVCDCategoryMapHolder final : public CAutomationObject<IVCDCategoryMap> {
public:
    void addCategoryItem(const wchar_t* category, const GUID& item) {
        tComPtr<CBSTRCollection>& ids = categories_[category];
        if (!ids) {
            ids = makeObject<CBSTRCollection>();
        }
        ids->add(guidToString(item).c_str());
    }

    HRESULT get_Categories(IBSTRCollection** collection) override {
        if (!collection) {
            return E_POINTER;
        }
        return guarded([&] {
            auto names = makeObject<CBSTRCollection>();
            for (const auto& [name, ids] : categories_) {
                names->add(name.c_str());
            }
            return storeResult(collection, names.detach());
        });
    }

    HRESULT get_ItemsInCategory(BSTR category, IBSTRCollection** collection) override {
        if (!collection) {
            return E_POINTER;
        }
        const auto found = categories_.find(viewOf(category));
        return found != categories_.end() ? storeResult(collection, found->second.share()) : E_INVALIDARG;
    }

private:
    std::map<std::wstring, tComPtr<CBSTRCollection>, std::less<>> categories_;
};

bool CVCDCategoryIDMap::registerItem(const GUID& item, const wchar_t* category, const GUID& group,
                                     tVCDItemCreator creator, uint32_t priority) {
    if (category) {
        names_[item] = category;
    }
    if (creator) {
        auto& [items, creators] = groups_[group];
        items.insert(item);
        creators.insert(std::ranges::lower_bound(creators, priority, std::greater(), &sCreator::priority),
                        {creator, priority, moduleOf(creator)});
    }
    return true;
}

void CVCDCategoryIDMap::forgetModule(HMODULE module) {
    for (auto group = groups_.begin(); group != groups_.end();) {
        auto& creators = group->second.creators;
        std::erase_if(creators, [module](const sCreator& creator) { return creator.module == module; });
        group = creators.empty() ? groups_.erase(group) : std::next(group);
    }
}

IVCDPropertyItems* CVCDCategoryIDMap::createItems(IDShowFilter* device) {
    const auto holder = makeObject<CVCDCategoryMapHolder>();
    auto items = makeObject<CVCDPropertyItems>(holder);
    for (const auto& [groupId, group] : groups_) {
        const auto creates = [&, &id = groupId](const sCreator& creator) {
            return creator.create(id, device, items.get());
        };
        if (std::ranges::none_of(group.creators, creates)) {
            continue;
        }
        for (const GUID& id : group.items) {
            if (const auto name = names_.find(id); name != names_.end() && items->findById(id)) {
                holder->addCategoryItem(name->second.c_str(), id);
            }
        }
    }
    return items.detach();
}

IVCDCategoryIDMap* CVCDCategoryIDMap::clone() try {
    auto copy = makeObject<CVCDCategoryIDMap>();
    copy->names_ = names_;
    copy->groups_ = groups_;
    return copy.detach();
} catch (const std::bad_alloc&) {
    return nullptr;
}

}  // namespace vnbase
