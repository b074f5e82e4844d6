/*
 * Saves and loads the settings of all items as one XML document, and finds items, elements and
 * interfaces by path. Save joins the blocks that the items write themselves; Load splits the
 * document again and gives each known item its own block as text. The head of a path chooses the
 * item and the rest goes to that item's elements, so "item:element:interface" is resolved level by
 * level.
 */
#include "vnbase/property/VCDPropertyItems.h"

#include <tinyxml.h>

#include "vnbase/log/Log.h"
#include "vnbase/property/SettingsXml.h"

using namespace Morvane;

namespace vnbase {
namespace {

constexpr const char* kContainerTag = "vcdpropertyitems";

// A front end may have wrapped the settings in one element of its own.
const TiXmlElement* findContainer(const TiXmlDocument& document) {
    // The container is either the root or a direct child of the root; one that lies deeper is not
    // found.
    const TiXmlElement* first = document.FirstChildElement();
    return first && first->ValueStr() != kContainerTag ? first->FirstChildElement(kContainerTag) : first;
}

}  // namespace

tComPtr<IVCDPropertyItem> CVCDPropertyItems::findById(const GUID& id) const {
    return findEntry([&](const auto& item) {
        GUID own{};
        return SUCCEEDED(item->get_ItemGUID(&own)) && own == id;
    });
}

HRESULT CVCDPropertyItems::Save(BSTR* text) {
    if (!text) {
        return E_POINTER;
    }
    return guarded([&] {
        std::wstring document = L"<vcdpropertyitems>\n";
        for (const auto& item : entries()) {
            // An item that fails is left out. S_FALSE counts as success, so an item with one
            // failed element still brings its other values.
            if (tBstr block; SUCCEEDED(throwIfOutOfMemory(item->Save(block.put())))) {
                document += bstrView(block.get());
            }
        }
        document += L"</vcdpropertyitems>\n";
        return storeBstr(text, document);
    });
}

HRESULT CVCDPropertyItems::Load(BSTR text) {
    if (!text) {
        return E_POINTER;
    }
    return guarded([&] {
        logText<kLogInformation>("Loading VCD Properties...\n");
        const auto document = parseSettings(text);
        const TiXmlElement* container = document ? findContainer(*document) : nullptr;
        if (!container) {
            return E_INVALIDARG;
        }
        for (const auto& [id, saved] : childrenWithGuid(*container, "item")) {
            if (const auto item = findById(id)) {
                // Of an item's result only lack of memory ends the load, so S_OK does not mean
                // that each saved value was taken.
                throwIfOutOfMemory(item->Load(makeBstr(printCompact(*saved)).get()));
            }
        }
        logText<kLogInformation>("VCD Properties successfully loaded\n");
        return S_OK;
    });
}

HRESULT CVCDPropertyItems::get_Supported(BSTR itemId, VARIANT_BOOL* supported) {
    if (!itemId) {
        return E_POINTER;
    }
    return readVariantBool(supported, [&](bool& present) {
        // Text that is no GUID is looked up as the null GUID, which matches only an item whose own
        // ID is null.
        present = static_cast<bool>(findById(parseGuid(itemId).value_or(GUID_NULL)));
        return S_OK;
    });
}

HRESULT CVCDPropertyItems::FindItem(BSTR itemId, IVCDPropertyItem** found) {
    return guardedFind(itemId, found, [&] {
        *found = findById(parseGuid(itemId).value_or(GUID_NULL)).detach();
        return *found ? S_OK : S_FALSE;
    });
}

template <class I>
HRESULT CVCDPropertyItems::findBelowItem(BSTR path, I** found,
                                         HRESULT (IVCDPropertyElements::*find)(BSTR, I**)) {
    return guardedFind(path, found, [&] {
        const sPath parts(path);
        // A path that names just an item has nothing to look for below it and gives S_FALSE.
        const auto item = parts.rest ? findById(parseGuid(parts.head.c_str()).value_or(GUID_NULL)) : nullptr;
        if (!item) {
            return S_FALSE;
        }
        tComPtr<IVCDPropertyElements> elements;
        const HRESULT hr = item->get_Elements(elements.put());
        return FAILED(hr) ? hr : (*elements.*find)(makeBstr(*parts.rest).get(), found);
    });
}

HRESULT CVCDPropertyItems::FindElement(BSTR path, IVCDPropertyElement** found) {
    return findBelowItem(path, found, &IVCDPropertyElements::FindElement);
}

HRESULT CVCDPropertyItems::FindInterface(BSTR path, IVCDPropertyInterface** found) {
    return findBelowItem(path, found, &IVCDPropertyElements::FindInterface);
}

HRESULT CVCDPropertyItems::get_CategoryMap(IVCDCategoryMap** map) {
    return map ? storeResult(map, categoryMap_.share()) : E_POINTER;
}

}  // namespace vnbase
