#include "win32/Mutex.h"

#include "win32/SentMessages.h"

namespace win32_utils {

CMutex::CMutex(bool initialOwner) : handle_(CreateMutexA(nullptr, initialOwner, nullptr)) {
    if (!handle_) {
        throw -1;
    }
}

bool CMutex::lock(DWORD timeoutMs) noexcept {
    return waitHandlingSentMessages(handle_.get(), timeoutMs, kRetryForever) == WAIT_OBJECT_0;
}

bool CMutex::acquire() noexcept {
    const DWORD result = waitHandlingSentMessages(handle_.get(), INFINITE, kRetries);
    return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
}

}  // namespace win32_utils
