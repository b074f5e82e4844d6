#pragma once

#include "vnbase/api/Guid.h"

namespace vnbase {

struct IDShowFactoryImpl;

// One object that can be created, as an enumeration delivers it.
struct IDShowFactoryObjectInfo : IUnknown {
    // Makes the object, or answers null when no factory does. Raises when the making fails.
    virtual IUnknown* create(void* extra) = 0;
    // The moniker's display name, which identifies a device; without a moniker the object's name, or null.
    // Both names are copies for CoTaskMemFree; null means that there is no name, and a name that can't be
    // copied throws std::bad_alloc.
    virtual wchar_t* getDisplayName() = 0;
    // The name to show to a person, or null. Raises when the moniker's properties can't be opened.
    virtual wchar_t* getFriendlyName() = 0;
    // Null for an object that has none.
    virtual IMoniker* getMoniker() = 0;
    virtual GUID getCategory() = 0;
    // GUID_NULL when it is not known. Raises when the moniker's properties can't be opened or understood.
    virtual GUID getCLSID() = 0;
};

// Implemented by the caller, and called on its thread during enumObjects. It needs no IID.
struct IDShowFactoryEnumCB : IUnknown {
    // Answering false ends the enumeration.
    virtual bool onObject(IDShowFactoryImpl* factory, IDShowFactoryObjectInfo* info) = 0;
};

// The object factory of a module. A request names its object by `info` or, when that is null, by category
// and class. Filter wrappers take `extra` as their outer IUnknown; pass null. Any thread may call.
struct IDShowFactoryImpl : IUnknown {
    // The type information of an automation interface, or null.
    virtual ITypeInfo* getTypeInfo(const GUID& iid) = 0;
    // 0 when this factory can't make the object; the higher, the better it suits.
    virtual uint32_t canCreateObject(IDShowFactoryObjectInfo* info, const GUID& category,
                                     const GUID& clsid) = 0;
    // The new object, or null.
    virtual IUnknown* createObject(IDShowFactoryObjectInfo* info, const GUID& category, const GUID& clsid,
                                   void* extra) = 0;
    // The same for an object that is built from the `count` objects of `addData`.
    virtual IUnknown* createObjectAddData(IDShowFactoryObjectInfo* info, const GUID& category,
                                          const GUID& clsid, void* extra, IUnknown** addData,
                                          int32_t count) = 0;
    // False when the callback ended the enumeration. Without a callback it lists nothing and answers true.
    virtual bool enumObjects(const GUID& category, const GUID& subCategory,
                             IDShowFactoryEnumCB* callback) = 0;
};

// Puts each request to the factories of all modules. The one with the highest score makes the object, the
// first in the tree on a tie, and what it throws passes through. A static object that counts no references;
// any thread may call. While the library is not started it knows and makes nothing.
struct IDShowFactoryQuery : IUnknown {
    virtual ITypeInfo* getTypeInfo(const GUID& iid) = 0;
    virtual IUnknown* getObjectItf(IDShowFactoryObjectInfo* info, const GUID& category, const GUID& clsid,
                                   void* extra) = 0;
    virtual IUnknown* getObjectItfAddData(IDShowFactoryObjectInfo* info, const GUID& category,
                                          const GUID& clsid, void* extra, IUnknown** addData,
                                          int32_t count) = 0;
    virtual bool enumObjects(const GUID& category, const GUID& subCategory,
                             IDShowFactoryEnumCB* callback) = 0;
};

}  // namespace vnbase

VN_DECLARE_IID(vnbase::IDShowFactoryObjectInfo, "{7620107B-EE58-4994-82B4-C66CF5B19F7C}")
VN_DECLARE_IID(vnbase::IDShowFactoryImpl, "{B6F9AC20-A049-410C-8AD6-1798C0BC28AE}")
VN_DECLARE_IID(vnbase::IDShowFactoryQuery, "{7E390AB0-2F2B-4704-8ED5-13F4CDA8AC53}")
