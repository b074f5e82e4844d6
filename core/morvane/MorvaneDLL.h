#pragma once

#include "morvane/LogUtil.h"
#include "vnbase/module/DShowDLLModuleManager.h"
#include "vnbase/property/VCDCategoryIDMap.h"

namespace morvane_dll {

// The root of the module tree. It owns the library's factories, log and category map, and its plug-in
// modules.
class CMorvaneDLL final : public vnbase::CDShowModuleRep_root, private vnbase::CDShowDLLModuleManager {
public:
    // Raises when the library's type library can't be loaded.
    CMorvaneDLL();
    ~CMorvaneDLL() override;

    using CDShowDLLModuleManager::bindAll;

private:
    IUnknown* queryOwnInterface(REFIID iid) override;
    uint32_t queryOwnInterfaces(REFIID iid, IUnknown*** interfaces) override;
    uint32_t getOwnObjectCount() override;
    void unloadModule(vnbase::IDShowModuleRep* child) override { unload(child); }
    void onModuleBound(vnbase::IDShowModuleRep* node) override { addChild(node); }
    // Its item creators leave the category map with it.
    void onModuleUnloading(HMODULE module) override { categoryMap_->forgetModule(module); }

    void loadPlugIns(const std::wstring& folder);

    static constexpr uint32_t kOwnMembers = 4;

    // Empty when the library's path can't be learnt whole: then there is nowhere to look for plug-ins.
    const std::wstring folder_;
    // The log comes first and goes last, so that the others can use it.
    const tComPtr<morvane_dll_logutil> logUtil_;
    const tComPtr<vnbase::IDShowFactoryImpl> filterFactory_;
    const tComPtr<vnbase::IDShowFactoryImpl> codecFactory_;
    const tComPtr<vnbase::CVCDCategoryIDMap> categoryMap_;
};

}  // namespace morvane_dll
