#pragma once

#include <map>

#include "vnbase/property/VCDPropertyItemImpl.h"

namespace vnbase {

// One facet of an item, and the interfaces that read and write it.
class CVCDPropertyElementImpl final : public CAutomationObject<Morvane::IVCDPropertyElement> {
public:
    CVCDPropertyElementImpl(CVCDPropertyItemImpl* parent, const std::wstring& name, const GUID& id,
                            IUnknown* outer = nullptr);
    ~CVCDPropertyElementImpl() override;

    // The first one added is the default. Of several with one ID, FindInterface finds the first.
    void addInterface(const tComPtr<Morvane::IVCDPropertyInterface>& property);
    // Takes over the caller's reference.
    void addInterface(Morvane::IVCDPropertyInterface* property) { addInterface(adopt(property)); }

    HRESULT get__NewEnum(IUnknown** enumerator) override;
    HRESULT get_Item(long index, Morvane::IVCDPropertyInterface** property) override;
    HRESULT get_Count(long* count) override;
    HRESULT get_Name(BSTR* name) override;
    HRESULT get_ElementID(BSTR* id) override;
    HRESULT get_ElementGUID(GUID* id) override;
    HRESULT FindInterface(BSTR interfaceId, Morvane::IVCDPropertyInterface** found) override;
    // Null and E_UNEXPECTED once the item is gone.
    HRESULT get_Parent(Morvane::IVCDPropertyItem** item) override;
    HRESULT Update() override;

private:
    const std::wstring name_;
    const GUID id_;
    std::weak_ptr<Morvane::IVCDPropertyItem> parent_;
    std::map<GUID, tComPtr<Morvane::IVCDPropertyInterface>, sGuidOrder> interfacesById_;
    std::vector<tComPtr<Morvane::IVCDPropertyInterface>> interfaces_;
};

}  // namespace vnbase
