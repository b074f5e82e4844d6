#pragma once

#include <windows.h>

#include <climits>

namespace win32_utils {

// How long to pause before a wait that failed is tried again. The pause is a Sleep, which needs no working
// wait.
inline constexpr DWORD kFailedWaitPauseMs = 10;
// For `retries`: a failed wait is tried again for as long as it takes.
inline constexpr unsigned kRetryForever = UINT_MAX;

// WaitForSingleObject for a thread that may own windows: while it waits, the messages that other threads send
// to its windows are handled, since those threads may be what it waits for. Posted messages stay queued.
//
// A wait that fails is tried again after a short pause, `retries` times in a row at most and within the
// time-out; WAIT_FAILED when the last try fails too. A time-out spent on failed waits answers WAIT_TIMEOUT.
DWORD waitHandlingSentMessages(HANDLE object, DWORD timeoutMs, unsigned retries = 0) noexcept;

// Handles the messages sent to this thread's windows so far.
void handleSentMessages() noexcept;

}  // namespace win32_utils
