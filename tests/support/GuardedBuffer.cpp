#include "tests/support/GuardedBuffer.h"

#include <algorithm>
#include <new>

namespace {
constexpr size_t kPage = 4096;
}

CGuardedBuffer::CGuardedBuffer(size_t size, eGuard guard) {
    const size_t usable = (size / kPage + 1) * kPage;
    region_ = static_cast<BYTE*>(VirtualAlloc(nullptr, usable + 2 * kPage, MEM_RESERVE, PAGE_NOACCESS));
    if (!region_ || !VirtualAlloc(region_ + kPage, usable, MEM_COMMIT, PAGE_READWRITE)) {
        throw std::bad_alloc();
    }
    bytes_ = {region_ + kPage + (guard == eGuard::Behind ? usable - size : 0), size};
}

CGuardedBuffer::CGuardedBuffer(std::span<const BYTE> contents, eGuard guard)
    : CGuardedBuffer(contents.size(), guard) {
    std::ranges::copy(contents, data());
}

CGuardedBuffer::~CGuardedBuffer() {
    VirtualFree(region_, 0, MEM_RELEASE);
}
