#pragma once

#include <mutex>

#include "win32/Owned.h"

namespace win32_utils {

// A re-entrant lock, to be held through std::scoped_lock. Unlike a critical section it can still be taken
// after its owner was killed, as every other thread is when the process ends.
class CMutex {
public:
    // Throws the int -1 when the system has no mutex to give.
    explicit CMutex(bool initialOwner = false);
    ~CMutex() { unlock(); }

    // False after a time-out, and for a mutex that its owner abandoned; that one is held all the same.
    bool lock(DWORD timeoutMs = INFINITE) noexcept;
    void unlock() noexcept { ReleaseMutex(handle_.get()); }

private:
    tHandle handle_;
};

}  // namespace win32_utils
