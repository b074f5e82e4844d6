/*
 * Supplies the identity, parent and state queries that property interfaces share, as a base for a
 * class that implements the interface `I`. The public getters turn the bool answers of isAvailable
 * and isReadOnly into VARIANT_BOOL, so a derived class overrides just these two where its state
 * varies. The element that takes the object in sets the parent, and clears it when the element is
 * destroyed.
 */
#pragma once

#include "vnbase/automation/DispatchImpl.h"
#include "vnbase/property/PropertySupport.h"

namespace vnbase {

// The members that every kind `I` of property interface has.
template <class I>
class CVCDPropertyItfImpl : public CImplements<CAutomationObject<I>, IVCDPropertyInterfaceHelper> {
    using tBase = CImplements<CAutomationObject<I>, IVCDPropertyInterfaceHelper>;

public:
    // The object must be added to `parent`, which only then says when it goes.
    CVCDPropertyItfImpl(Morvane::IVCDPropertyElement* parent, const GUID& id, IUnknown* outer = nullptr)
        : tBase(outer), parent_(parent), id_(id) {}

    // The pointer to `I` also serves as the common property interface, an ID that is answered here
    // before the base is asked.
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override {
        return iid == iidOf<Morvane::IVCDPropertyInterface>() ? GetInterface(static_cast<I*>(this), out)
                                                              : tBase::NonDelegatingQueryInterface(iid, out);
    }

    HRESULT get_InterfaceID(BSTR* id) override { return storeBstr(id, id_); }
    HRESULT get_InterfaceGUID(GUID* id) override { return storeResult(id, id_); }

    // Null and E_UNEXPECTED once the element is gone.
    HRESULT get_Parent(Morvane::IVCDPropertyElement** element) override {
        if (!element) {
            return E_POINTER;
        }
        *element = tComPtr(parent_).detach();
        return parent_ ? S_OK : E_UNEXPECTED;
    }

    HRESULT get_Available(VARIANT_BOOL* available) override {
        return readVariantBool(available, [this](bool& value) { return isAvailable(value); });
    }
    HRESULT get_ReadOnly(VARIANT_BOOL* readOnly) override {
        return readVariantBool(readOnly, [this](bool& value) { return isReadOnly(value); });
    }
    HRESULT Update() override { return S_FALSE; }

    HRESULT setParentElement(Morvane::IVCDPropertyElement* element) override {
        return storeResult(&parent_, element);
    }

protected:
    // Unless overridden, a property is available and can be written.
    virtual HRESULT isAvailable(bool& available) { return storeResult(&available, true); }
    virtual HRESULT isReadOnly(bool& readOnly) { return storeResult(&readOnly, false); }

private:
    // Not counted: the element already holds this object, and a reference back would keep both
    // alive for good.
    Morvane::IVCDPropertyElement* parent_;
    const GUID id_;
};

}  // namespace vnbase
