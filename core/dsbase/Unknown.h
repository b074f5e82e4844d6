#pragma once

#include <utility>

#include "dsbase/Aggregatable.h"
#include "dsbase/BaseObject.h"
#include "win32/ComPtr.h"

// The base of every counted object that keeps its module from unloading.
class CUnknown : public CBaseObject, public CAggregatable {
public:
    using CAggregatable::CAggregatable;
};

// Adds `Interfaces` to `Base` and sends their IUnknown calls to the object's owner. QueryInterface does not
// answer them; that suits interfaces without an IID and those that are offered only on a condition.
template <class Base, class... Interfaces>
class CDelegating : public Base, public Interfaces... {
public:
    using Base::Base;

    HRESULT QueryInterface(REFIID iid, void** out) override {
        return this->GetOwner()->QueryInterface(iid, out);
    }
    ULONG AddRef() override { return this->GetOwner()->AddRef(); }
    ULONG Release() override { return this->GetOwner()->Release(); }
};

// As CDelegating, and QueryInterface answers each of `Interfaces` before it asks `Base`.
template <class Base, class... Interfaces>
class CImplements : public CDelegating<Base, Interfaces...> {
public:
    using CDelegating<Base, Interfaces...>::CDelegating;

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override {
        HRESULT hr = E_NOINTERFACE;
        return (answer<Interfaces>(iid, out, hr) || ...) ? hr : Base::NonDelegatingQueryInterface(iid, out);
    }

private:
    template <class I>
    bool answer(REFIID iid, void** out, HRESULT& hr) noexcept {
        if (iid != iidOf<I>()) {
            return false;
        }
        hr = GetInterface(static_cast<I*>(this), out);
        return true;
    }
};

// A new object that is not aggregated.
template <class T, class... Arguments>
tComPtr<T> makeObject(Arguments&&... arguments) {
    return adopt(new T(std::forward<Arguments>(arguments)...));
}

// Hands a new object's one reference on through its own IUnknown, which is right whether or not it is
// aggregated. This is the form in which factories return objects.
[[nodiscard]] inline IUnknown* asUnknown(CAggregatable* created) noexcept {
    return created ? created->nonDelegatingUnknown() : nullptr;
}
