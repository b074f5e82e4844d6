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
namespace {

constexpr sLogSite kLogNoFolder{"MorvaneDLL", 31};

}  // namespace

CMorvaneDLL::CMorvaneDLL()
    : CDShowModuleRep_root(makeObject<CMorvaneFactory>().get()),
      CDShowDLLModuleManager(this),
      folder_(getLibraryFolder()),
      logUtil_(makeObject<morvane_dll_logutil>(folder_)),
      filterFactory_(adopt(createFilterContainerFactory())),
      codecFactory_(adopt(CStdCodecAdapterFactory::CreateInstance())),
      categoryMap_(adopt(createVCDCategoryIDMap())) {
    if (folder_.empty()) {
        // Searching "" would search the working directory, where anyone may have left a file.
        logUtil_->reportError(kLogNoFolder,
                              L"Could not learn the library's own folder, so no plug-in modules "
                              L"are loaded and no log file is made beside it.\n");
    } else {
        loadPlugIns(folder_);
        if (const std::wstring shared = getGlobalModuleFolder(folder_); !shared.empty()) {
            loadPlugIns(shared);
        }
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
        return static_cast<ILogUtil*>(logUtil_.get());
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
