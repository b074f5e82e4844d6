#pragma once

#include "vnbase/property/EnumHelperBase.h"

namespace vnbase {

// The enumerator of a collection whose entries are automation objects with the interface `I`.
template <class C, class I>
class CEnumIDispatch final : public CEnumHelperBase<C> {
public:
    using CEnumHelperBase<C>::CEnumHelperBase;

private:
    HRESULT fetch(C& collection, VARIANT& entry, long position) noexcept override {
        tComPtr<I> object;
        tComPtr<IDispatch> dispatch;
        HRESULT hr = collection.get_Item(position, object.put());
        if (SUCCEEDED(hr) && object) {
            hr = queryInterface(object.get(), dispatch);
        }
        if (dispatch) {
            entry.vt = VT_DISPATCH;
            entry.pdispVal = dispatch.detach();
        }
        return hr;
    }

    tComPtr<IEnumVARIANT> clone() override { return makeObject<CEnumIDispatch>(*this); }
};

}  // namespace vnbase
