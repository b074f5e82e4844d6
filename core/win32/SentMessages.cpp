#include "win32/SentMessages.h"

namespace win32_utils {

void handleSentMessages() noexcept {
    // Looking at the queue is what hands a sent message to its window procedure.
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}

DWORD waitHandlingSentMessages(HANDLE object, DWORD timeoutMs) noexcept {
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        DWORD left = timeoutMs;
        if (timeoutMs != INFINITE) {
            const ULONGLONG spent = GetTickCount64() - start;
            left = spent < timeoutMs ? static_cast<DWORD>(timeoutMs - spent) : 0;
        }
        const DWORD result = MsgWaitForMultipleObjects(1, &object, FALSE, left, QS_SENDMESSAGE);
        if (result != WAIT_OBJECT_0 + 1) {
            return result;
        }
        handleSentMessages();
    }
}

}  // namespace win32_utils
