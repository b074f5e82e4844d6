#pragma once

#include <optional>
#include <string>

#include "dsbase/Unknown.h"
#include "vnbase/api/IDShowFactory.h"
#include "vnbase/error/Errors.h"

namespace vnbase {

// Without an owner, the object is made by whichever factory scores it best.
class CDShowFactoryObjectInfo : public CImplements<CUnknown, IDShowFactoryObjectInfo> {
public:
    // Name and class are read from the moniker when they are first asked for.
    CDShowFactoryObjectInfo(IMoniker* moniker, const GUID& category, IDShowFactoryImpl* owner)
        : moniker_(moniker), owner_(owner), category_(category) {}
    CDShowFactoryObjectInfo(const GUID& category, const GUID& clsid, std::wstring name,
                            IDShowFactoryImpl* owner)
        : owner_(owner), category_(category), clsid_(clsid), name_(std::move(name)) {}

    IUnknown* create(void* extra) override;
    wchar_t* getDisplayName() override;
    wchar_t* getFriendlyName() override;
    IMoniker* getMoniker() override { return moniker_.share(); }
    GUID getCategory() override { return category_; }
    GUID getCLSID() override;

private:
    std::optional<std::wstring> readProperty(const wchar_t* property, const sErrorSite& site,
                                             std::wstring_view failure);

    const tComPtr<IMoniker> moniker_;
    const tComPtr<IDShowFactoryImpl> owner_;
    const GUID category_;
    GUID clsid_{};
    std::wstring name_;
};

}  // namespace vnbase
