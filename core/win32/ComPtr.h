#pragma once

#include <windows.h>

#include <concepts>
#include <utility>

#include "win32/InterfaceId.h"

// Holds one reference on a COM object, or nothing.
template <class T>
class tComPtr {
public:
    tComPtr() noexcept = default;

    // Adds a reference. For a pointer that already carries ours, use adopt().
    tComPtr(T* object) noexcept : object_(object) {
        if (object_) {
            object_->AddRef();
        }
    }
    tComPtr(const tComPtr& other) noexcept : tComPtr(other.object_) {}
    tComPtr(tComPtr&& other) noexcept : object_(other.detach()) {}

    template <class U>
    requires std::convertible_to<U*, T*> tComPtr(tComPtr<U> other)
    noexcept : object_(other.detach()) {}

    ~tComPtr() { releaseInterface(); }

    // The old object is released last, when this holder is already in its new state.
    tComPtr& operator=(tComPtr other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }

    // Takes over the reference that `object` carries.
    tComPtr& attach(T* object) noexcept {
        if (T* old = std::exchange(object_, object)) {
            old->Release();
        }
        return *this;
    }

    // Hands our reference to the caller.
    [[nodiscard]] T* detach() noexcept { return std::exchange(object_, nullptr); }

    // Gives the caller a reference of its own.
    [[nodiscard]] T* share() const noexcept { return tComPtr(*this).detach(); }

    void releaseInterface() noexcept { attach(nullptr); }

    // Empties the holder and lends it as an out argument.
    T** put() noexcept {
        releaseInterface();
        return &object_;
    }
    void** putVoid() noexcept { return reinterpret_cast<void**>(put()); }

    T* get() const noexcept { return object_; }
    T* operator->() const noexcept { return object_; }
    T& operator*() const noexcept { return *object_; }
    explicit operator bool() const noexcept { return object_ != nullptr; }

    bool operator==(const tComPtr& other) const noexcept { return object_ == other.object_; }
    bool operator==(const T* other) const noexcept { return object_ == other; }

private:
    T* object_ = nullptr;
};

// Takes over the reference that a call returned.
template <class T>
tComPtr<T> adopt(T* object) noexcept {
    tComPtr<T> holder;
    holder.attach(object);
    return holder;
}

// QueryInterface into a holder, for callers that need the HRESULT. `object` must not be null.
template <class I, class T>
HRESULT queryInterface(T* object, tComPtr<I>& result) {
    void* answer = nullptr;
    const HRESULT hr = object->QueryInterface(iidOf<I>(), &answer);
    result.attach(SUCCEEDED(hr) ? static_cast<I*>(answer) : nullptr);
    return hr;
}

// The interface cast: null when `object` is null or lacks the interface.
template <class I, class T>
tComPtr<I> queryInterface(T* object) {
    tComPtr<I> result;
    if (object) {
        queryInterface(object, result);
    }
    return result;
}

template <class I, class T>
tComPtr<I> queryInterface(const tComPtr<T>& object) {
    return queryInterface<I>(object.get());
}

// CoCreateInstance into a holder. Success without an object counts as E_POINTER.
template <class I>
HRESULT createInstance(const CLSID& clsid, tComPtr<I>& result, DWORD context = CLSCTX_INPROC_SERVER) {
    const HRESULT hr = CoCreateInstance(clsid, nullptr, context, iidOf<I>(), result.putVoid());
    return SUCCEEDED(hr) && !result ? E_POINTER : hr;
}
