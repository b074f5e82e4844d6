#include "vnbase/factory/DShowFactoryImpl.h"

#include "vnbase/factory/DShowFactoryObjectInfo.h"

namespace vnbase {

uint32_t CDShowFactoryImpl::canCreateObject(IDShowFactoryObjectInfo* info, const GUID& category,
                                            const GUID& clsid) {
    return info ? canCreateFromInfo(info) : canCreate(category, clsid);
}

IUnknown* CDShowFactoryImpl::createObject(IDShowFactoryObjectInfo* info, const GUID& category,
                                          const GUID& clsid, void* extra) {
    return info ? createFromInfo(info, extra) : create(category, clsid, extra);
}

uint32_t CDShowFactoryImpl::canCreateFromInfo(IDShowFactoryObjectInfo* info) {
    const GUID clsid = info->getCLSID();
    return canCreate(info->getCategory(), clsid);
}

IUnknown* CDShowFactoryImpl::createFromInfo(IDShowFactoryObjectInfo* info, void* extra) {
    const GUID clsid = info->getCLSID();
    return create(info->getCategory(), clsid, extra);
}

bool CDShowFactoryImpl::report(IDShowFactoryEnumCB* callback, const GUID& category, const GUID& clsid,
                               const wchar_t* name) {
    return callback->onObject(this,
                              makeObject<CDShowFactoryObjectInfo>(category, clsid, name, nullptr).get());
}

bool CDShowFactoryImpl::report(IDShowFactoryEnumCB* callback, const GUID& category, IMoniker* moniker) {
    return callback->onObject(this, makeObject<CDShowFactoryObjectInfo>(moniker, category, nullptr).get());
}

}  // namespace vnbase
