// A plug-in module whose factory makes an object of its own. Built as a DLL with the extension .vda and put
// beside Morvane.dll, it binds when the library starts, and the library's factory query then makes CMine.

#include "vnbase/factory/DShowFactoryImpl.h"
#include "vnbase/module/DShowModuleRep_leaf.h"
#include "vnbase/module/ModuleObject.h"

constexpr GUID CLSID_Mine = vnbase::guid("{9C1E5A40-6B2F-4D83-A1C7-5E0F38B2D964}");

// As a CUnknown, it keeps the module loaded while it lives.
class CMine final : public CUnknown {};

class CMyFactory : public vnbase::CDShowFactoryImpl {
    // The highest score makes the object. The library's own are 1 and 2, and it wins a tie.
    uint32_t canCreate(const GUID&, const GUID& clsid) override { return clsid == CLSID_Mine ? 3 : 0; }
    IUnknown* create(const GUID&, const GUID&, void*) override { return asUnknown(new CMine); }
};

extern "C" __declspec(dllexport) vnbase::IDShowModuleRep* getAdapterModuleRep() {
    auto node = makeObject<vnbase::CDShowModuleRep_leaf>(makeObject<CMyFactory>().get());
    vnbase::setModuleObject(node.get());  // lets this module use the factory query
    return node.detach();
}
