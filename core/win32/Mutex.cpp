#include "win32/Mutex.h"

#include "win32/SentMessages.h"

namespace win32_utils {

CMutex::CMutex(bool initialOwner) : handle_(CreateMutexA(nullptr, initialOwner, nullptr)) {
    if (!handle_) {
        throw -1;
    }
}

bool CMutex::lock(DWORD timeoutMs) noexcept {
    return waitHandlingSentMessages(handle_.get(), timeoutMs) == WAIT_OBJECT_0;
}

}  // namespace win32_utils
