/*
 * Waits for a handle while it keeps answering sent messages. A message ends the system wait early,
 * so the loop handles it and waits again for what is left of the one time-out.
 */
#include "win32/SentMessages.h"

namespace win32_utils {

void handleSentMessages() noexcept {
    // Looking at the queue is what hands a sent message to its window procedure.
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}

DWORD waitHandlingSentMessages(HANDLE object, DWORD timeoutMs, unsigned retries) noexcept {
    const ULONGLONG start = GetTickCount64();
    unsigned retried = 0;
    for (;;) {
        DWORD left = timeoutMs;
        if (timeoutMs != INFINITE) {
            const ULONGLONG spent = GetTickCount64() - start;
            // Counted from the first start, so a stream of messages can't stretch the wait: after
            // 130 ms of a 100 ms time-out, 0 is left and the object is merely polled.
            left = spent < timeoutMs ? static_cast<DWORD>(timeoutMs - spent) : 0;
        }
        const DWORD result = MsgWaitForMultipleObjects(1, &object, FALSE, left, QS_SENDMESSAGE);
        if (result == WAIT_OBJECT_0 + 1) {
            handleSentMessages();
            continue;
        }
        if (result != WAIT_FAILED) {
            return result;
        }
        if (retried == retries) {
            return WAIT_FAILED;
        }
        if (left == 0) {
            return WAIT_TIMEOUT;
        }
        // Left uncounted when retrying forever, so `retried` stays at 0 and can't reach the limit.
        if (retries != kRetryForever) {
            ++retried;
        }
        Sleep(kFailedWaitPauseMs);
    }
}

}  // namespace win32_utils
