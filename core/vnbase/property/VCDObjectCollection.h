#pragma once

#include <vector>

#include "vnbase/automation/DispatchImpl.h"
#include "vnbase/property/EnumIDispatch.h"
#include "vnbase/property/PropertySupport.h"

namespace vnbase {

// Item, for any collection of objects.
template <class E>
HRESULT entryAt(const std::vector<tComPtr<E>>& entries, long index, E** entry) {
    if (!entry) {
        return E_POINTER;
    }
    if (index < 1 || index > std::ssize(entries)) {
        return E_INVALIDARG;
    }
    return entries[index - 1]->QueryInterface(iidOf<E>(), reinterpret_cast<void**>(entry));
}

// The collection `C` of objects with the interface `E`. It only grows.
template <class E, class C>
class CVCDObjectCollection : public CAutomationObject<C> {
public:
    HRESULT get__NewEnum(IUnknown** enumerator) override {
        return newEnumerator<CEnumIDispatch<C, E>>(this, enumerator);
    }
    HRESULT get_Item(long index, E** entry) override { return entryAt(entries_, index, entry); }
    HRESULT get_Count(long* count) override { return storeResult(count, static_cast<long>(entries_.size())); }

    // This and Update are members of the items' interface, but not of the elements'.
    virtual HRESULT Add(E* entry) {
        if (!entry) {
            return E_POINTER;
        }
        return guarded([&] {
            entries_.emplace_back(entry);
            return S_OK;
        });
    }

    // S_OK when at least one entry answered so. An entry without memory fails the whole update.
    virtual HRESULT Update() {
        return guarded([&] {
            bool updated = false;
            for (const auto& entry : entries_) {
                updated |= throwIfOutOfMemory(entry->Update()) == S_OK;
            }
            return updated ? S_OK : S_FALSE;
        });
    }

    const std::vector<tComPtr<E>>& entries() const { return entries_; }

protected:
    // The first entry that `matches` accepts, or null.
    template <class Predicate>
    tComPtr<E> findEntry(Predicate matches) const {
        const auto found = std::ranges::find_if(entries_, matches);
        return found != entries_.end() ? *found : nullptr;
    }

private:
    std::vector<tComPtr<E>> entries_;
};

}  // namespace vnbase
