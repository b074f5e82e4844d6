/*
 * Serves a list of strings to automation clients, by one-based index, by search or through an
 * enumerator. The enumerator keeps no strings of its own: it fetches each entry from the
 * collection with get_Item, so both follow the same index rules.
 */
#include "vnbase/property/BSTRCollection.h"

#include "vnbase/property/EnumHelperBase.h"
#include "vnbase/property/PropertySupport.h"

using namespace Morvane;

namespace vnbase {
namespace {

class CEnumBSTR final : public CEnumHelperBase<IBSTRCollection> {
public:
    using CEnumHelperBase::CEnumHelperBase;

private:
    HRESULT fetch(IBSTRCollection& collection, VARIANT& entry, long position) noexcept override {
        tBstr text;
        const HRESULT hr = collection.get_Item(position, text.put());
        if (SUCCEEDED(hr)) {
            entry.vt = VT_BSTR;
            // The string's ownership passes to the VARIANT, whose receiver frees it. On failure
            // the entry is left untouched.
            entry.bstrVal = text.detach();
        }
        return hr;
    }

    tComPtr<IEnumVARIANT> clone() override { return makeObject<CEnumBSTR>(*this); }
};

}  // namespace

void CBSTRCollection::add(const wchar_t* text) {
    // A null text still takes up a position, so the indexes of later entries don't shift.
    strings_.push_back(text ? std::make_shared<const std::wstring>(text) : nullptr);
}

HRESULT CBSTRCollection::get__NewEnum(IUnknown** enumerator) {
    return newEnumerator<CEnumBSTR>(this, enumerator);
}

HRESULT CBSTRCollection::get_Item(long index, BSTR* text) {
    if (!text) {
        return E_POINTER;
    }
    // With three strings, 1 to 3 are valid and map to elements 0 to 2; 0 and 4 are refused.
    if (index < 1 || index > std::ssize(strings_)) {
        return E_INVALIDARG;
    }
    *text = nullptr;
    const auto& stored = strings_[index - 1];
    return stored ? storeBstr(text, *stored) : E_OUTOFMEMORY;
}

HRESULT CBSTRCollection::get_Count(long* count) {
    return storeResult(count, static_cast<long>(strings_.size()));
}

HRESULT CBSTRCollection::FindItem(BSTR text, long* index) {
    if (!text || !index) {
        return E_POINTER;
    }
    const std::wstring_view wanted = bstrView(text);
    // An empty search text matches a null entry as well as an empty string. The first match
    // counts: in "a", "b", "b", searching for "b" yields 2.
    const auto found = std::ranges::find_if(
        strings_, [&](const auto& stored) { return stored ? *stored == wanted : wanted.empty(); });
    return found != strings_.end() ? storeResult(index, static_cast<long>(found - strings_.begin() + 1))
                                   : E_INVALIDARG;
}

}  // namespace vnbase
