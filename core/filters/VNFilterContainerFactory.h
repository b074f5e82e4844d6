#pragma once

#include "vnbase/factory/DShowFactoryImpl.h"

// Makes the library's own DirectShow filters, which are never registered with COM, each inside a filter
// wrapper.
class CVNFilterContainerFactory final : public vnbase::CDShowFactoryImpl {
public:
    bool enumObjects(const GUID& category, const GUID& subCategory,
                     vnbase::IDShowFactoryEnumCB* callback) override;

protected:
    uint32_t canCreate(const GUID& category, const GUID& clsid) override;
    IUnknown* create(const GUID& category, const GUID& clsid, void* extra) override;
};

// A new factory with one reference.
vnbase::IDShowFactoryImpl* createFilterContainerFactory();
