#pragma once

#include <windows.h>
#include <ocidl.h>

#include "win32/ComPtr.h"

// Answers `call` on the object's IPersistStream or else on its IPersistStreamInit, which has the same methods
// without deriving from it. When it has neither, answers the failure of the second query.
template <class Call>
HRESULT withPersistStream(IUnknown& object, Call call) {
    if (const auto persist = queryInterface<IPersistStream>(&object)) {
        return call(*persist);
    }
    tComPtr<IPersistStreamInit> persist;
    const HRESULT hr = queryInterface(&object, persist);
    return persist ? call(*persist) : hr;
}
