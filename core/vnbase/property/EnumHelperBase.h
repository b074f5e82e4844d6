#pragma once

#include <algorithm>
#include <cstdint>

#include "dsbase/Unknown.h"
#include "win32/Guarded.h"

namespace vnbase {

// Walks a collection that counts from 1, and keeps it alive.
template <class C>
class CEnumHelperBase : public CImplements<CUnknown, IEnumVARIANT> {
public:
    explicit CEnumHelperBase(C* collection) : collection_(collection) {}
    CEnumHelperBase(const CEnumHelperBase& other)
        : CImplements(), collection_(other.collection_), position_(other.position_) {}

    HRESULT Next(ULONG wanted, VARIANT* entries, ULONG* delivered) override {
        if (!entries) {
            return E_POINTER;
        }
        long count = 0;
        const HRESULT hr = collection_->get_Count(&count);
        ULONG done = 0;
        for (; SUCCEEDED(hr) && done < wanted && position_ <= count; ++done, ++position_) {
            // An out argument: whatever it holds is not ours to free.
            VariantInit(&entries[done]);
            fetch(*collection_, entries[done], position_);
        }
        if (delivered) {
            *delivered = done;
        }
        return FAILED(hr) ? hr : done == wanted ? S_OK : S_FALSE;
    }

    HRESULT Skip(ULONG entries) override {
        long count = 0;
        if (const HRESULT hr = collection_->get_Count(&count); FAILED(hr)) {
            return hr;
        }
        position_ = static_cast<long>(std::min(int64_t{position_} + entries, int64_t{count} + 1));
        return position_ <= count ? S_OK : S_FALSE;
    }

    HRESULT Reset() override {
        position_ = 1;
        return S_OK;
    }

    HRESULT Clone(IEnumVARIANT** copy) override {
        if (!copy) {
            return E_POINTER;
        }
        *copy = nullptr;
        return guarded([&] { return storeResult(copy, clone().detach()); });
    }

protected:
    // `entry` is empty, and stays so on failure.
    virtual HRESULT fetch(C& collection, VARIANT& entry, long position) noexcept = 0;
    virtual tComPtr<IEnumVARIANT> clone() = 0;

private:
    const tComPtr<C> collection_;
    long position_ = 1;
};

// A collection's _NewEnum.
template <class Enumerator, class C>
HRESULT newEnumerator(C* collection, IUnknown** enumerator) noexcept {
    if (!enumerator) {
        return E_POINTER;
    }
    *enumerator = nullptr;
    return guarded([&] { return storeResult(enumerator, makeObject<Enumerator>(collection).detach()); });
}

}  // namespace vnbase
