#pragma once

#include "vnbase/factory/DShowFactoryImpl.h"

// Lists the system's video compressors by their kind, and makes the adapter for a listed one.
class CStdCodecAdapterFactory final : public vnbase::CDShowFactoryImpl {
public:
    // A new factory with one reference.
    static vnbase::IDShowFactoryImpl* CreateInstance();

    bool enumObjects(const GUID& category, const GUID& subCategory,
                     vnbase::IDShowFactoryEnumCB* callback) override;

private:
    uint32_t canCreate(const GUID& category, const GUID& clsid) override;
    IUnknown* createFromInfo(vnbase::IDShowFactoryObjectInfo* info, void* extra) override;
};
