#pragma once

#include <iosfwd>
#include <memory>

#include "vnbase/property/VCDPropertyElements.h"

class TiXmlElement;

namespace vnbase {

// The base of every item. It builds its elements on first use, and saves and loads their values.
class CVCDPropertyItemImpl : public CAutomationObject<Morvane::IVCDPropertyItem> {
public:
    CVCDPropertyItemImpl(const GUID& id, const std::wstring& name, IUnknown* outer = nullptr)
        : CAutomationObject(outer), id_(id), name_(name) {}

    HRESULT get_Name(BSTR* name) override;
    HRESULT get_Elements(Morvane::IVCDPropertyElements** collection) override;
    HRESULT get_ItemID(BSTR* id) override;
    HRESULT get_ItemGUID(GUID* id) override;
    HRESULT Update() override;
    HRESULT Save(BSTR* text) override;
    HRESULT Load(BSTR text) override;

    // For the elements, which a caller may keep for longer than the item. It holds no reference.
    std::weak_ptr<Morvane::IVCDPropertyItem> backPointer() const { return self_; }

protected:
    // After false, or after an HRESULT or std::bad_alloc was thrown, it is called again on the next use; what
    // a throwing call made is dropped.
    virtual bool createElements(CVCDPropertyElements* elements) = 0;

    // S_FALSE when the save of an element failed. Lack of memory fails the whole save, with std::bad_alloc.
    virtual HRESULT saveElements(std::wostream& stream);
    // These three answer S_FALSE when there is nothing to save.
    virtual HRESULT saveElement(Morvane::IVCDPropertyElement* element, std::wostream& stream);
    virtual HRESULT saveElementInterface(Morvane::IVCDPropertyElement* element, std::wostream& stream);
    virtual HRESULT saveInterface(Morvane::IVCDPropertyInterface* property, std::wostream& stream);

    virtual HRESULT loadElements(const TiXmlElement& saved);
    // S_FALSE when the element has no such interface that takes text.
    virtual HRESULT loadInterfaceValue(Morvane::IVCDPropertyElement* element, const GUID& interfaceId,
                                       const std::wstring& value);

private:
    tComPtr<CVCDPropertyElements> elements();

    const GUID id_;
    const std::wstring name_;
    bool elementsBuilt_ = false;
    tComPtr<CVCDPropertyElements> elements_;
    const std::shared_ptr<Morvane::IVCDPropertyItem> self_{this, [](const void*) {}};
};

}  // namespace vnbase
