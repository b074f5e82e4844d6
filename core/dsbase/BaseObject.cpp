/*
 * Keeps one atomic count, so threads can create and destroy objects without a lock.
 */
#include "dsbase/BaseObject.h"

#include <atomic>

namespace {
std::atomic<long> objectsActive = 0;
}

CBaseObject::CBaseObject() noexcept {
    ++objectsActive;
}

CBaseObject::~CBaseObject() {
    --objectsActive;
}

long CBaseObject::ObjectsActive() noexcept {
    return objectsActive;
}
