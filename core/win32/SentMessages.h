#pragma once

#include <windows.h>

namespace win32_utils {

// WaitForSingleObject for a thread that may own windows: while it waits, the messages that other threads send
// to its windows are handled, since those threads may be what it waits for. Posted messages stay queued.
DWORD waitHandlingSentMessages(HANDLE object, DWORD timeoutMs) noexcept;

// Handles the messages sent to this thread's windows so far.
void handleSentMessages() noexcept;

}  // namespace win32_utils
