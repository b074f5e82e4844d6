#include "vnbase/factory/DShowFactoryObjectInfo.h"

#include "vnbase/factory/FactoryQuery.h"
#include "win32/Strings.h"
#include "win32/Variant.h"

using namespace win32_utils;

namespace vnbase {
namespace {

constexpr const char* kSource = "DShowFactoryObjectInfo";
constexpr sErrorSite kNoBagForName{0, kSource, 91};
constexpr sErrorSite kNoBagForClass{0, kSource, 135};
constexpr sErrorSite kBadClass{0, kSource, 152};

}  // namespace

IUnknown* CDShowFactoryObjectInfo::create(void* extra) {
    return owner_ ? owner_->createObject(this, category_, clsid_, extra)
                  : getFactoryQuery().getObjectItf(this, category_, clsid_, extra);
}

wchar_t* CDShowFactoryObjectInfo::getDisplayName() {
    if (!moniker_) {
        return copyToTaskMem(name_);
    }
    wchar_t* name = nullptr;
    return SUCCEEDED(moniker_->GetDisplayName(nullptr, nullptr, &name)) ? name
                                                                        : copyToTaskMem(L"<no display name>");
}

wchar_t* CDShowFactoryObjectInfo::getFriendlyName() {
    if (moniker_ && name_.empty()) {
        const auto name = readProperty(L"FriendlyName", kNoBagForName,
                                       L"Failed to retrieve the friendly name of a moniker object, cause "
                                       L"IID_IPropertyBag could not be retrieved.Due to : ");
        if (!name) {
            return copyToTaskMem(L"<no name>");
        }
        name_ = *name;
    }
    return copyToTaskMem(name_);
}

GUID CDShowFactoryObjectInfo::getCLSID() {
    if (moniker_ && clsid_ == GUID_NULL) {
        const auto text = readProperty(L"CLSID", kNoBagForClass,
                                       L"Failed to retrieve the CLSID of a moniker object, cause "
                                       L"IID_IPropertyBag could not be retrieved.Due to : ");
        if (text) {
            GUID parsed{};
            raiseIfFailed(CLSIDFromString(text->c_str(), &parsed), kBadClass,
                          L"Failed to retrieve the CLSID of a moniker object.Due to : ");
            clsid_ = parsed;
        }
    }
    return clsid_;
}

std::optional<std::wstring> CDShowFactoryObjectInfo::readProperty(const wchar_t* property,
                                                                  const sErrorSite& site,
                                                                  std::wstring_view failure) {
    tComPtr<IPropertyBag> bag;
    raiseIfFailed(moniker_->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.putVoid()), site, failure);
    CVariant value;
    value.vt = VT_BSTR;
    if (FAILED(bag->Read(property, &value, nullptr)) || value.vt != VT_BSTR) {
        return std::nullopt;
    }
    return toText(value.bstrVal);
}

}  // namespace vnbase
