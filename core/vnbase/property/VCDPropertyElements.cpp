/*
 * Finds the elements of one item by GUID or name, and passes the rest of a path on to the element
 * found.
 */
#include "vnbase/property/VCDPropertyElements.h"

using namespace Morvane;

namespace vnbase {

tComPtr<IVCDPropertyElement> CVCDPropertyElements::findById(const GUID& id) const {
    return findEntry([&](const auto& element) {
        GUID own{};
        return SUCCEEDED(element->get_ElementGUID(&own)) && own == id;
    });
}

tComPtr<IVCDPropertyElement> CVCDPropertyElements::findByIdOrName(const std::wstring& text) const {
    // Text that parses as a GUID is matched by ID alone, so an element whose name looks like a
    // GUID is not found by that name.
    if (const auto id = parseGuid(text.c_str())) {
        return findById(*id);
    }
    return findEntry([&](const auto& element) {
        tBstr name;
        // Lack of memory is thrown on, since it would otherwise pass for a name that does not
        // match.
        return SUCCEEDED(throwIfOutOfMemory(element->get_Name(name.put()))) && bstrView(name.get()) == text;
    });
}

HRESULT CVCDPropertyElements::FindElement(BSTR path, IVCDPropertyElement** found) {
    return guardedFind(path, found, [&] {
        *found = findByIdOrName(sPath(path).head).detach();
        return *found ? S_OK : S_FALSE;
    });
}

HRESULT CVCDPropertyElements::FindInterface(BSTR path, IVCDPropertyInterface** found) {
    return guardedFind(path, found, [&] {
        const sPath parts(path);
        const auto element = findByIdOrName(parts.head);
        return element ? element->FindInterface(makeBstr(parts.rest.value_or(L"")).get(), found) : S_FALSE;
    });
}

}  // namespace vnbase
