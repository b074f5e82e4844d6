#pragma once

#include "dsbase/Unknown.h"
#include "vnbase/api/IDShowFactory.h"

namespace vnbase {

// The base of a module's factory. As it stands it knows, makes and enumerates nothing.
class CDShowFactoryImpl : public CImplements<CUnknown, IDShowFactoryImpl> {
public:
    ITypeInfo* getTypeInfo(const GUID&) override { return nullptr; }
    uint32_t canCreateObject(IDShowFactoryObjectInfo* info, const GUID& category, const GUID& clsid) override;
    IUnknown* createObject(IDShowFactoryObjectInfo* info, const GUID& category, const GUID& clsid,
                           void* extra) override;
    IUnknown* createObjectAddData(IDShowFactoryObjectInfo*, const GUID&, const GUID&, void*, IUnknown**,
                                  int32_t) override {
        return nullptr;
    }
    bool enumObjects(const GUID&, const GUID&, IDShowFactoryEnumCB*) override { return true; }

protected:
    // The forms with an info fall back on those without, with the info's category and class.
    virtual uint32_t canCreate(const GUID& /*category*/, const GUID& /*clsid*/) { return 0; }
    virtual uint32_t canCreateFromInfo(IDShowFactoryObjectInfo* info);
    virtual IUnknown* create(const GUID& /*category*/, const GUID& /*clsid*/, void* /*extra*/) {
        return nullptr;
    }
    virtual IUnknown* createFromInfo(IDShowFactoryObjectInfo* info, void* extra);

    // Report one object to an enumeration's callback, and answer whether to go on.
    bool report(IDShowFactoryEnumCB* callback, const GUID& category, const GUID& clsid, const wchar_t* name);
    bool report(IDShowFactoryEnumCB* callback, const GUID& category, IMoniker* moniker);
};

}  // namespace vnbase
