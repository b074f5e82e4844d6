/*
 * Keeps the interfaces of one property element and hands them out by position or ID. addInterface
 * fills both the list, whose order decides the default, and the map that FindInterface searches.
 * The element holds references to its interfaces, while those built on CVCDPropertyItfImpl point
 * back without one, so the destructor has to clear their back pointers.
 */
#include "vnbase/property/VCDPropertyElementImpl.h"

using namespace Morvane;

namespace vnbase {
namespace {

void setParent(const tComPtr<IVCDPropertyInterface>& property, IVCDPropertyElement* parent) {
    // An interface that lacks the helper is skipped.
    if (const auto helper = queryInterface<IVCDPropertyInterfaceHelper>(property)) {
        helper->setParentElement(parent);
    }
}

}  // namespace

CVCDPropertyElementImpl::CVCDPropertyElementImpl(CVCDPropertyItemImpl* parent, const std::wstring& name,
                                                 const GUID& id, IUnknown* outer)
    : CAutomationObject(outer), name_(name), id_(id) {
    if (parent) {
        parent_ = parent->backPointer();
    }
}

CVCDPropertyElementImpl::~CVCDPropertyElementImpl() {
    // A client may keep an interface longer than the element; without this loop its get_Parent
    // would follow a dangling pointer.
    for (const auto& property : interfaces_) {
        setParent(property, nullptr);
    }
}

void CVCDPropertyElementImpl::addInterface(const tComPtr<IVCDPropertyInterface>& property) {
    interfaces_.push_back(property);
    setParent(property, this);
    GUID id{};
    property->get_InterfaceGUID(&id);
    // try_emplace keeps an entry that is already there, so a second interface with the same ID is
    // reached by position, not by ID.
    interfacesById_.try_emplace(id, property);
}

HRESULT CVCDPropertyElementImpl::get__NewEnum(IUnknown** enumerator) {
    return newEnumerator<CEnumIDispatch<CVCDPropertyElementImpl, IVCDPropertyInterface>>(this, enumerator);
}

HRESULT CVCDPropertyElementImpl::get_Item(long index, IVCDPropertyInterface** property) {
    return entryAt(interfaces_, index, property);
}

HRESULT CVCDPropertyElementImpl::get_Count(long* count) {
    return storeResult(count, static_cast<long>(interfaces_.size()));
}

HRESULT CVCDPropertyElementImpl::get_Name(BSTR* name) {
    return storeBstr(name, name_);
}

HRESULT CVCDPropertyElementImpl::get_ElementID(BSTR* id) {
    return storeBstr(id, id_);
}

HRESULT CVCDPropertyElementImpl::get_ElementGUID(GUID* id) {
    return storeResult(id, id_);
}

HRESULT CVCDPropertyElementImpl::FindInterface(BSTR interfaceId, IVCDPropertyInterface** found) {
    if (!found) {
        return E_POINTER;
    }
    if (!interfaceId) {
        return E_INVALIDARG;
    }
    // Text that is no GUID leaves id empty and ends in S_FALSE, while empty text and the null GUID
    // both choose the first interface added.
    const auto id = *interfaceId ? parseGuid(interfaceId) : GUID_NULL;
    if (id == GUID_NULL) {
        return interfaces_.empty() ? S_FALSE : storeResult(found, interfaces_.front().share());
    }
    const auto entry = id ? interfacesById_.find(*id) : interfacesById_.end();
    return entry == interfacesById_.end() ? S_FALSE : storeResult(found, entry->second.share());
}

HRESULT CVCDPropertyElementImpl::get_Parent(IVCDPropertyItem** item) {
    if (!item) {
        return E_POINTER;
    }
    *item = tComPtr(parent_.lock().get()).detach();
    return *item ? S_OK : E_UNEXPECTED;
}

HRESULT CVCDPropertyElementImpl::Update() {
    for (const auto& property : interfaces_) {
        // The result is dropped so that one failing interface does not keep the rest from being
        // updated.
        guarded([&] { return property->Update(); });
    }
    return S_OK;
}

}  // namespace vnbase
