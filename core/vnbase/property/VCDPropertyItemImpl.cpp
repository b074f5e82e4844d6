/*
 * Builds the elements of a property item on first use and turns their values into XML text and
 * back. Save goes down from saveElements through saveElement and saveElementInterface to
 * saveInterface, where the serializer gives the text; each of these steps is virtual, so a derived
 * item can replace one alone. Load looks up the element and interface for each saved GUID and
 * gives the text to the serializer. Lack of memory ends the whole save or load, while a value that
 * cannot be read or set is passed over.
 */
#include "vnbase/property/VCDPropertyItemImpl.h"

#include <tinyxml.h>

#include <sstream>

#include "vnbase/property/SettingsXml.h"

using namespace Morvane;

namespace vnbase {
namespace {

// A plain stream would swallow a failed allocation and leave a text that is cut short.
struct sTextStream : std::wostringstream {
    sTextStream() { exceptions(badbit); }
};

// The null GUID names the element's default interface.
tComPtr<IVCDPropertyInterface> findInterface(IVCDPropertyElement& element, const GUID& id) {
    tComPtr<IVCDPropertyInterface> found;
    element.FindInterface(makeBstr(id).get(), found.put());
    return found;
}

bool isWritableNow(IVCDPropertyInterface& property) {
    VARIANT_BOOL available = VARIANT_FALSE;
    VARIANT_BOOL readOnly = VARIANT_FALSE;
    // A failed availability query counts as not available, but a failed read-only query still
    // counts as writable.
    return SUCCEEDED(throwIfOutOfMemory(property.get_Available(&available))) && available == VARIANT_TRUE &&
           (FAILED(throwIfOutOfMemory(property.get_ReadOnly(&readOnly))) || readOnly != VARIANT_TRUE);
}

}  // namespace

tComPtr<CVCDPropertyElements> CVCDPropertyItemImpl::elements() {
    if (!elementsBuilt_) {
        // Each attempt starts with an empty collection, so a repeat after false adds no element
        // twice. If createElements throws, neither member changes.
        auto fresh = makeObject<CVCDPropertyElements>();
        elementsBuilt_ = createElements(fresh.get());
        elements_ = std::move(fresh);
    }
    return elements_;
}

HRESULT CVCDPropertyItemImpl::get_Name(BSTR* name) {
    return storeBstr(name, name_);
}

HRESULT CVCDPropertyItemImpl::get_Elements(IVCDPropertyElements** collection) {
    return collection ? guarded([&] { return storeResult(collection, elements().detach()); }) : E_POINTER;
}

HRESULT CVCDPropertyItemImpl::get_ItemID(BSTR* id) {
    return storeBstr(id, id_);
}

HRESULT CVCDPropertyItemImpl::get_ItemGUID(GUID* id) {
    return storeResult(id, id_);
}

HRESULT CVCDPropertyItemImpl::Update() {
    // Before the first use there is nothing to refresh, and an update alone does not build the
    // elements.
    return elements_ ? guarded([&] { return elements()->Update(); }) : S_FALSE;
}

HRESULT CVCDPropertyItemImpl::Save(BSTR* text) {
    if (!text) {
        return E_POINTER;
    }
    return guarded([&] {
        sTextStream stream;
        stream << L"\t<item guid=\"" << id_ << L"\" name=\"" << escapeAttribute(name_) << L"\">\n";
        // S_FALSE for a failed element does not stop the save: the caller gets that code together
        // with a text that holds the other values.
        const HRESULT hr = throwIfOutOfMemory(saveElements(stream));
        stream << L"\t</item>\n";
        *text = makeBstr(stream.view()).detach();
        return hr;
    });
}

HRESULT CVCDPropertyItemImpl::saveElements(std::wostream& stream) {
    const auto collection = elements();
    bool failed = false;
    for (const auto& element : collection->entries()) {
        failed |= FAILED(throwIfOutOfMemory(saveElement(element.get(), stream)));
    }
    return failed ? S_FALSE : S_OK;
}

HRESULT CVCDPropertyItemImpl::saveElement(IVCDPropertyElement* element, std::wostream& stream) {
    // Collected apart, so that the element tag is written only when there is something to put
    // inside it.
    sTextStream content;
    const HRESULT hr = saveElementInterface(element, content);
    if (hr == S_OK && !content.view().empty()) {
        tBstr name;
        GUID id{};
        throwIfOutOfMemory(element->get_Name(name.put()));
        throwIfOutOfMemory(element->get_ElementGUID(&id));
        stream << L"\t\t<element guid=\"" << id << L"\" name=\"" << escapeAttribute(bstrView(name.get()))
               << L"\">\n"
               << content.view() << L"\t\t</element>\n";
    }
    return hr;
}

HRESULT CVCDPropertyItemImpl::saveElementInterface(IVCDPropertyElement* element, std::wostream& stream) {
    const auto property = findInterface(*element, GUID_NULL);
    return property ? saveInterface(property.get(), stream) : S_FALSE;
}

HRESULT CVCDPropertyItemImpl::saveInterface(IVCDPropertyInterface* property, std::wostream& stream) {
    const auto serializer = queryInterface<IVCDPropertySerializer>(property);
    if (!serializer || !isWritableNow(*property)) {
        return S_FALSE;
    }
    return guarded([&] {
        tTaskMem<wchar_t> value;
        // S_FALSE from the serializer also means nothing to save, and saveElement then leaves out
        // the element.
        if (throwIfOutOfMemory(serializer->valueToString(value.put())) != S_OK || !value) {
            return S_FALSE;
        }
        GUID id{};
        throwIfOutOfMemory(property->get_InterfaceGUID(&id));
        stream << L"\t\t\t<itf guid=\"" << id << L"\" value=\"" << escapeAttribute(value.get()) << L"\" />\n";
        return S_OK;
    });
}

HRESULT CVCDPropertyItemImpl::Load(BSTR text) {
    if (!text) {
        return E_POINTER;
    }
    return guarded([&] {
        const auto document = parseSettings(text);
        if (!document) {
            return E_INVALIDARG;
        }
        if (const TiXmlNode* item = document->FirstChild("item"); item && item->ToElement()) {
            // An item element must carry this item's GUID, whereas a first element of another name
            // is accepted below without that check.
            return guidOf(*item->ToElement()) == id_ ? loadElements(*item->ToElement()) : E_INVALIDARG;
        }
        const TiXmlElement* first = document->FirstChildElement();
        return first ? loadElements(*first) : E_INVALIDARG;
    });
}

HRESULT CVCDPropertyItemImpl::loadElements(const TiXmlElement& saved) {
    for (const auto& [elementId, savedElement] : childrenWithGuid(saved, "element")) {
        const auto element = elements()->findById(elementId);
        // A saved element that this item does not have is skipped, not treated as an error.
        if (!element) {
            continue;
        }
        for (const auto& [interfaceId, savedInterface] : childrenWithGuid(*savedElement, "itf")) {
            if (const char* value = savedInterface->Attribute("value")) {
                // A value that its interface refuses is dropped and the rest still load; only lack
                // of memory is thrown on.
                throwIfOutOfMemory(
                    loadInterfaceValue(element.get(), interfaceId, win32_utils::utf8ToWString(value)));
            }
        }
    }
    // Runs once, after the last value. Apart from lack of memory, a failure here does not change
    // the result.
    throwIfOutOfMemory(Update());
    return S_OK;
}

HRESULT CVCDPropertyItemImpl::loadInterfaceValue(IVCDPropertyElement* element, const GUID& interfaceId,
                                                 const std::wstring& value) {
    const auto serializer = queryInterface<IVCDPropertySerializer>(findInterface(*element, interfaceId));
    return serializer ? serializer->valueFromString(value.c_str()) : S_FALSE;
}

}  // namespace vnbase
