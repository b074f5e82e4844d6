#pragma once

#include <vector>

#include "win32/ComPtr.h"

// Resets a COM enumerator and hands `visit` one tComPtr<T> at a time until it answers false or the objects
// run out. Answers false when `visit` stopped the walk.
template <class T, class Enumerator, class Visitor>
bool forEach(Enumerator& enumerator, Visitor&& visit) {
    enumerator.Reset();
    tComPtr<T> object;
    ULONG fetched = 0;
    while (enumerator.Next(1, object.put(), &fetched) == S_OK && object) {
        if (!visit(object)) {
            return false;
        }
    }
    return true;
}

template <class T, class Enumerator>
std::vector<tComPtr<T>> collect(Enumerator& enumerator) {
    std::vector<tComPtr<T>> objects;
    forEach<T>(enumerator, [&](const tComPtr<T>& object) {
        objects.push_back(object);
        return true;
    });
    return objects;
}
