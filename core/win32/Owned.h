#pragma once

#include <windows.h>
#include <ole2.h>

#include <new>
#include <utility>

// Sole owner of a pointer or handle that `Close` gives back to the system. Null means none.
template <class T, auto Close>
class tOwned {
public:
    tOwned() noexcept = default;
    explicit tOwned(T value) noexcept : value_(value) {}
    tOwned(tOwned&& other) noexcept : value_(other.detach()) {}
    ~tOwned() { reset(); }

    tOwned& operator=(tOwned&& other) noexcept {
        reset(other.detach());
        return *this;
    }

    void reset(T value = nullptr) noexcept {
        if (T old = std::exchange(value_, value)) {
            Close(old);
        }
    }

    // Hands ownership to the caller.
    [[nodiscard]] T detach() noexcept { return std::exchange(value_, nullptr); }

    // Empties the owner and lends it as an out argument.
    T* put() noexcept {
        reset();
        return &value_;
    }

    T get() const noexcept { return value_; }
    T operator->() const noexcept { return value_; }
    explicit operator bool() const noexcept { return value_ != nullptr; }

private:
    T value_ = nullptr;
};

using tHandle = tOwned<HANDLE, CloseHandle>;
using tLibrary = tOwned<HMODULE, FreeLibrary>;
using tRegistryKey = tOwned<HKEY, RegCloseKey>;
using tBstr = tOwned<BSTR, SysFreeString>;

// A block of the COM task allocator.
template <class T>
using tTaskMem = tOwned<T*, CoTaskMemFree>;

// Room for `count` objects, uninitialised; empty when there is no memory.
template <class T>
tTaskMem<T> allocateTaskMem(size_t count = 1) noexcept {
    return tTaskMem<T>(static_cast<T*>(CoTaskMemAlloc(count * sizeof(T))));
}

// The same, throwing std::bad_alloc when there is no memory.
template <class T>
tTaskMem<T> requireTaskMem(size_t count = 1) {
    auto block = allocateTaskMem<T>(count);
    if (!block) {
        throw std::bad_alloc();
    }
    return block;
}
