#pragma once

#include <functional>
#include <string>

#include "dsbase/Unknown.h"

namespace rig {

// Answers a new object's own IUnknown, or null for E_FAIL. `outer` is null unless it is to be aggregated.
using tCreator = std::function<IUnknown*(IUnknown* outer)>;

tComPtr<IClassFactory> makeClassFactory(tCreator creator);

// Serves a class in this process for the life of this object. It wins over the system's own of that CLSID.
class CServedClass {
public:
    CServedClass(const CLSID& clsid, tCreator creator);
    CServedClass(const CServedClass&) = delete;
    CServedClass& operator=(const CServedClass&) = delete;
    ~CServedClass();

private:
    DWORD cookie_ = 0;
};

// Serves a filter under a class of its own and lists it in a device category, for the life of this object.
// The list is in the registry, so programs that use it must not run side by side.
class CListedFilter {
public:
    // With `outputMedium`, the filter mapper finds the filter by that medium. `tag` ends its display name.
    CListedFilter(const GUID& category, const std::wstring& name, tCreator creator,
                  const REGPINMEDIUM* outputMedium = nullptr, std::wstring_view tag = {});
    ~CListedFilter();

    const CLSID& clsid() const { return clsid_; }

    // Takes off the lists what an earlier program left there when it crashed.
    static void purge();

private:
    const GUID category_;
    const CLSID clsid_;
    const std::wstring tag_;
    const CServedClass served_;
};

// Lists a filter until it is purged. Throws std::runtime_error on failure, as the constructors above do.
void listFilter(const GUID& category, const CLSID& clsid, const std::wstring& name,
                const REGPINMEDIUM* outputMedium = nullptr, std::wstring_view tag = {});

}  // namespace rig
