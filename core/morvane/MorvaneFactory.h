#pragma once

#include "vnbase/automation/TypeLib.h"
#include "vnbase/factory/DShowFactoryImpl.h"

namespace morvane_dll {

// Makes the graphs, devices, sinks and wrappers, enumerates the system's devices, and holds the type library.
class CMorvaneFactory final : public vnbase::CDShowFactoryImpl {
public:
    // Raises when the library's type library can't be loaded.
    CMorvaneFactory();

    ITypeInfo* getTypeInfo(const GUID& iid) override { return typeLib_.getTypeInfo_(iid); }
    IUnknown* createObjectAddData(vnbase::IDShowFactoryObjectInfo* info, const GUID& category,
                                  const GUID& clsid, void* extra, IUnknown** addData, int32_t count) override;
    bool enumObjects(const GUID& category, const GUID& subCategory,
                     vnbase::IDShowFactoryEnumCB* callback) override;

private:
    uint32_t canCreate(const GUID& category, const GUID& clsid) override;
    IUnknown* create(const GUID& category, const GUID& clsid, void* extra) override;
    IUnknown* createFromInfo(vnbase::IDShowFactoryObjectInfo* info, void* extra) override;

    const vnbase::CTypeLib typeLib_;
};

}  // namespace morvane_dll
