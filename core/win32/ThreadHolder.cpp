#include "win32/ThreadHolder.h"

#include <process.h>

#include "win32/SentMessages.h"

namespace win32_utils {
namespace {

struct sLaunch {
    std::shared_ptr<CThreadHolder::thread_str_> body;
    tLibrary module;
};

unsigned WINAPI threadEntry(void* argument) {
    // The launch record lies on the starter's stack and is gone once `started` is set.
    auto& launch = *static_cast<sLaunch*>(argument);
    const HMODULE module = launch.module.detach();
    auto body = launch.body;
    body->started = true;

    const uint32_t exitCode = body->run();
    body.reset();
    FreeLibraryAndExitThread(module, exitCode);
}

}  // namespace

void CThreadHolder::start(std::shared_ptr<thread_str_> body) {
    sLaunch launch{std::move(body), {}};
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&threadEntry),
                       launch.module.put());

    id_ = 0;
    thread_.reset(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, threadEntry, &launch, 0, &id_)));
    if (!thread_) {
        static char failure[] = "Thread could not be started";
        throw +failure;
    }
    while (!launch.body->started) {
        handleSentMessages();
        Sleep(0);
    }
}

bool CThreadHolder::join() noexcept {
    // The thread's end is the only answer its wait can give, once a wait works, so failed ones are tried
    // again.
    return thread_ && GetCurrentThreadId() != id_ &&
           waitHandlingSentMessages(thread_.get(), INFINITE, kRetryForever) == WAIT_OBJECT_0;
}

}  // namespace win32_utils
