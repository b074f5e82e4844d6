#pragma once

#include <mutex>

#include "win32/Owned.h"

namespace win32_utils {

// A re-entrant lock, to be held through std::scoped_lock. Unlike a critical section it can still be taken
// after its owner was killed, as every other thread is when the process ends.
//
// A wait that fails is tried again after a short pause: `lock` without a time-out returns only once the mutex
// is held, so a scoped lock holds what it guards. Callers that can report a failure use `acquire` instead.
class CMutex {
public:
    // How often `acquire` tries a failed wait again before it gives up: for about a second.
    static constexpr unsigned kRetries = 100;

    // Throws the int -1 when the system has no mutex to give.
    explicit CMutex(bool initialOwner = false);
    ~CMutex() { unlock(); }

    // False after a time-out, and for a mutex that its owner abandoned; that one is held all the same.
    bool lock(DWORD timeoutMs = INFINITE) noexcept;
    void unlock() noexcept { ReleaseMutex(handle_.get()); }

    // Waits without a time-out. True once the mutex is held, an abandoned one included; false, with the mutex
    // not held and the wait's error as the thread's last error, when the wait failed kRetries + 1 times in a
    // row.
    bool acquire() noexcept;

private:
    tHandle handle_;
};

}  // namespace win32_utils
