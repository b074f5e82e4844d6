#pragma once

#include <windows.h>
#include <objbase.h>

// Puts the calling thread into COM's multithreaded apartment for the life of this object.
class CApartment {
public:
    CApartment() noexcept : entered_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {}
    CApartment(const CApartment&) = delete;
    CApartment& operator=(const CApartment&) = delete;
    ~CApartment() {
        if (entered_) {
            CoUninitialize();
        }
    }

private:
    bool entered_;
};
