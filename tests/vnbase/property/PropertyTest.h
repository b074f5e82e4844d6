/*
 * Opens the settings of a simulated camera and turns calls with out parameters into expressions,
 * so that a test can compare results directly. A test usually makes an sFullCamera, opens its
 * collection, and passes that to the lookups. The helper ask records a test failure when a call
 * does not answer S_OK, whereas find and findItem just return null, which the caller has to check.
 */
#pragma once

#include "rig/CameraSettings.h"
#include "rig/VideoControl.h"
#include "tests/support/LibraryTest.h"
#include "vnbase/api/VCDPropertyIds.h"
#include "vnbase/property/PropertySupport.h"

using tItems = tComPtr<Morvane::IVCDPropertyItems>;
using tTexts = std::vector<std::wstring>;

inline tItems itemsOf(const rig::tFilter& device) {
    return adopt(queryInterface<vnbase::IVideoCaptureDevice>(device)->getVCDPropertyItems());
}

// A camera that has every setting.
struct sFullCamera {
    tItems open() const { return itemsOf(rig::openCamera(name)); }

    // The order of these members matters: the camera is built from the name, and the settings and
    // the control from the camera, so each must be declared after what it uses.
    std::wstring name = L"Rig Camera";
    rig::CCamera camera{name};
    rig::CCameraSettings settings{camera};
    rig::CVideoControl control{camera};
};

// The out value of a member that must answer S_OK, in its owner type.
template <class Object, class I, class T>
auto ask(const tComPtr<Object>& object, HRESULT (I::*member)(T*)) {
    // Starts as null or zero, so a failed call yields an empty result after the failure is
    // recorded.
    T value{};
    EXPECT_EQ((*object.*member)(&value), S_OK);
    // Has to come before the pointer case, because a BSTR is a pointer as well but needs its own
    // way of being freed.
    if constexpr (std::is_same_v<T, BSTR>) {
        return std::wstring(vnbase::bstrView(tBstr(value).get()));
    } else if constexpr (std::is_pointer_v<T>) {
        return adopt(value);
    } else {
        return value;
    }
}

// The interface at "item ID:rest", or null.
template <class I = Morvane::IVCDRangeProperty>
tComPtr<I> find(const tItems& items, const GUID& item, const std::wstring& rest = L"Value") {
    tComPtr<Morvane::IVCDPropertyInterface> found;
    items->FindInterface(vnbase::makeBstr(win32_utils::concat(item, L":", rest)).get(), found.put());
    return queryInterface<I>(found);
}

inline tComPtr<Morvane::IVCDPropertyItem> findItem(const tItems& items, const GUID& id) {
    tComPtr<Morvane::IVCDPropertyItem> found;
    items->FindItem(vnbase::makeBstr(id).get(), found.put());
    return found;
}

template <class E, class Collection>
tTexts namesIn(const tComPtr<Collection>& collection) {
    tTexts names;
    tComPtr<E> entry;
    // Indexes start at 1, and the first one that is refused ends the list.
    for (long index = 1; collection->get_Item(index, entry.put()) == S_OK; ++index) {
        names.push_back(ask(entry, &E::get_Name));
    }
    return names;
}

// Each category in order, as "name: item, item".
inline tTexts categoriesOf(const tItems& items) {
    using namespace Morvane;
    const auto map = ask(items, &IVCDPropertyItems::get_CategoryMap);
    const auto names = ask(map, &IVCDCategoryMap::get_Categories);
    tTexts lines;
    tBstr name;
    for (long category = 1; names->get_Item(category, name.put()) == S_OK; ++category) {
        tComPtr<IBSTRCollection> ids;
        EXPECT_EQ(map->get_ItemsInCategory(name.get(), ids.put()), S_OK);
        lines.emplace_back(name.get());
        tBstr id;
        for (long index = 1; ids->get_Item(index, id.put()) == S_OK; ++index) {
            tComPtr<IVCDPropertyItem> item;
            EXPECT_EQ(items->FindItem(id.get(), item.put()), S_OK);
            // Two items give "Lens: Zoom, Focus", and a category without items stays a bare name.
            lines.back() += (index == 1 ? L": " : L", ") + ask(item, &IVCDPropertyItem::get_Name);
        }
    }
    return lines;
}

template <class Object>
HRESULT load(const tComPtr<Object>& object, std::wstring_view text) {
    return object->Load(vnbase::makeBstr(text).get());
}
