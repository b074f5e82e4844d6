#pragma once

#include "win32/ComPtr.h"

namespace vnbase {

// The interface `I` of what an IDShowFilter or IDShowPin wraps; null when that lacks it or there is no
// wrapper.
template <class I, class Wrapper>
tComPtr<I> innerInterface(Wrapper* wrapper) {
    return wrapper ? adopt(static_cast<I*>(wrapper->getInterface(iidOf<I>()))) : nullptr;
}

template <class I, class Wrapper>
tComPtr<I> innerInterface(const tComPtr<Wrapper>& wrapper) {
    return innerInterface<I>(wrapper.get());
}

// QueryInterface in the form that getInterface answers: the interface with a reference, or null.
[[nodiscard]] inline IUnknown* queryByIid(IUnknown& object, REFIID iid) {
    void* answer = nullptr;
    return SUCCEEDED(object.QueryInterface(iid, &answer)) ? static_cast<IUnknown*>(answer) : nullptr;
}

}  // namespace vnbase
