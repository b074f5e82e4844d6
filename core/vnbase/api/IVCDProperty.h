#pragma once

#include <windows.h>
#include <ole2.h>

#include "vnbase/api/Guid.h"

// The automation interfaces, generated from Morvane.idl and described there. The generated header knows no
// namespace, so its two ways of stating an IID are redirected while it is read.
#pragma push_macro("__CRT_UUID_DECL")
#pragma push_macro("DEFINE_GUID")
#undef __CRT_UUID_DECL
#undef DEFINE_GUID
#define DEFINE_GUID(name, l, w1, w2, ...) \
    inline constexpr GUID name {          \
        l, w1, w2, {                      \
            __VA_ARGS__                   \
        }                                 \
    }
namespace Morvane {
#include "vnbase/api/MorvaneTypeLib.h"
}
#pragma pop_macro("DEFINE_GUID")
#pragma pop_macro("__CRT_UUID_DECL")

VN_BIND_IID(Morvane::IBSTRCollection, Morvane::IID_IBSTRCollection)
VN_BIND_IID(Morvane::IVCDAbsoluteValueProperty, Morvane::IID_IVCDAbsoluteValueProperty)
VN_BIND_IID(Morvane::IVCDButtonProperty, Morvane::IID_IVCDButtonProperty)
VN_BIND_IID(Morvane::IVCDCategoryMap, Morvane::IID_IVCDCategoryMap)
VN_BIND_IID(Morvane::IVCDMapStringsProperty, Morvane::IID_IVCDMapStringsProperty)
VN_BIND_IID(Morvane::IVCDPropertyElement, Morvane::IID_IVCDPropertyElement)
VN_BIND_IID(Morvane::IVCDPropertyElements, Morvane::IID_IVCDPropertyElements)
VN_BIND_IID(Morvane::IVCDPropertyInterface, Morvane::IID_IVCDPropertyInterface)
VN_BIND_IID(Morvane::IVCDPropertyItem, Morvane::IID_IVCDPropertyItem)
VN_BIND_IID(Morvane::IVCDPropertyItems, Morvane::IID_IVCDPropertyItems)
VN_BIND_IID(Morvane::IVCDRangeProperty, Morvane::IID_IVCDRangeProperty)
VN_BIND_IID(Morvane::IVCDSwitchProperty, Morvane::IID_IVCDSwitchProperty)

// The interfaces below are not in the type library. They are for modules that add settings of their own.
namespace vnbase {

struct IDShowFilter;

// On a property interface that wants to know its element.
struct IVCDPropertyInterfaceHelper : IUnknown {
    // No reference is added. The element passes null before it is destroyed.
    virtual HRESULT setParentElement(Morvane::IVCDPropertyElement* element) = 0;
};

// On a property interface whose value is saved and loaded.
struct IVCDPropertySerializer : IUnknown {
    // The text is the receiver's, to free with CoTaskMemFree. E_OUTOFMEMORY, and null, when it can't be made.
    virtual HRESULT valueToString(wchar_t** text) = 0;
    // E_FAIL, and nothing set, for a text that is no value.
    virtual HRESULT valueFromString(const wchar_t* text) = 0;
};

// Adds the items of `group` to `items` and answers true, or answers false when the device does not have them.
// Without memory it throws std::bad_alloc, so that no item is taken for one the device lacks.
using tVCDItemCreator = bool (*)(const GUID& group, IDShowFilter* device, Morvane::IVCDPropertyItems* items);

// The registry from which a device's items are built, found through the module tree. It has no lock.
struct IVCDCategoryIDMap : IUnknown {
    // Names the item's category, when `category` is not null, and adds `creator`, when that is not null, to
    // the group. A group's creators are tried by falling priority, the newest first among equals. Answers
    // true.
    virtual bool registerItem(const GUID& item, const wchar_t* category, const GUID& group,
                              tVCDItemCreator creator, uint32_t priority) = 0;
    // A new collection of the device's items. Throws what a creator throws, std::bad_alloc for lack of
    // memory; no collection is handed out then.
    virtual Morvane::IVCDPropertyItems* createItems(IDShowFilter* device) = 0;
    // An independent copy, or null without memory.
    virtual IVCDCategoryIDMap* clone() = 0;
};

}  // namespace vnbase

VN_DECLARE_IID(vnbase::IVCDPropertyInterfaceHelper, "{87629302-8AC8-4F9C-B525-134BCFCBC541}")
VN_DECLARE_IID(vnbase::IVCDPropertySerializer, "{877242D1-2FDD-49CD-8302-884401220E8D}")
VN_DECLARE_IID(vnbase::IVCDCategoryIDMap, "{712C0E2D-F5DA-4CF2-AE03-80A4F0EDDF2D}")
