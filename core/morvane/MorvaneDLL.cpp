#include "morvane/MorvaneDLL.h"

#include "codecs/StdCodecAdapterFactory.h"
#include "filters/VNFilterContainerFactory.h"
#include "morvane/LogUtil.h"
#include "morvane/MorvaneFactory.h"
#include "morvane/device/CategoryTable.h"
#include "morvane/graph/MediaEvent.h"
#include "vnbase/module/ModuleObject.h"

using namespace vnbase;

namespace morvane_dll {

CMorvaneDLL::CMorvaneDLL()
    : CDShowModuleRep_root(makeObject<CMorvaneFactory>().get()),
      CDShowDLLModuleManager(this),
      logUtil_(makeObject<morvane_dll_logutil>()),
      filterFactory_(adopt(createFilterContainerFactory())),
      codecFactory_(adopt(CStdCodecAdapterFactory::CreateInstance())),
      categoryMap_(adopt(createVCDCategoryIDMap())) {
    loadPlugIns(getLibraryFolder());
    if (const std::wstring shared = getGlobalModuleFolder(); !shared.empty()) {
        loadPlugIns(shared);
    }
    bindAll();
}

CMorvaneDLL::~CMorvaneDLL() {
    stopMediaEventThread();
    shutdown(true);
}

void CMorvaneDLL::loadPlugIns(const std::wstring& folder) {
    for (const wchar_t* extension : {L"vda", L"pmx", L"SCA"}) {
        loadAll(extension, folder, L"getAdapterModuleRep");
    }
}

IUnknown* CMorvaneDLL::queryOwnInterface(REFIID iid) {
    if (iid == iidOf<ILogUtil>()) {
        return logUtil_.get();
    }
    if (iid == iidOf<IVCDCategoryIDMap>()) {
        return static_cast<IVCDCategoryIDMap*>(categoryMap_.get());
    }
    return CDShowModuleRep_root::queryOwnInterface(iid);
}

uint32_t CMorvaneDLL::queryOwnInterfaces(REFIID iid, IUnknown*** interfaces) {
    if (iid != iidOf<IDShowFactoryImpl>()) {
        return CDShowModuleRep_root::queryOwnInterfaces(iid, interfaces);
    }
    // In the order in which the factory query asks them.
    IUnknown* const factories[] = {queryOwnInterface(iid), codecFactory_.get(), filterFactory_.get()};
    return listInterfaces(factories, interfaces);
}

uint32_t CMorvaneDLL::getOwnObjectCount() {
    return CDShowModuleRep_root::getOwnObjectCount() + kOwnMembers;
}

}  // namespace morvane_dll
