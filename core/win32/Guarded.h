#pragma once

#include <windows.h>

#include <new>

// Runs `body` where no exception may leave, as in any method that COM or DirectShow calls, and answers its
// HRESULT or the one that stands for what it threw.
template <class Body>
HRESULT guarded(Body&& body) noexcept {
    try {
        return body();
    } catch (HRESULT thrown) {
        return thrown;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

// The way back: lack of memory that a COM call answered becomes std::bad_alloc again, so that it ends the
// whole of the work that met it; every other result is passed on.
inline HRESULT throwIfOutOfMemory(HRESULT hr) {
    if (hr == E_OUTOFMEMORY) {
        throw std::bad_alloc();
    }
    return hr;
}

// Stores `value` in a caller's out argument.
template <class T, class V>
HRESULT storeResult(T* out, const V& value) noexcept {
    if (!out) {
        return E_POINTER;
    }
    *out = value;
    return S_OK;
}
