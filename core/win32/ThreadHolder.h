#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "win32/Owned.h"

namespace win32_utils {

// Starts one thread and can wait for its end. The thread keeps the module that started it loaded, so its
// code can't be unmapped under it.
class CThreadHolder {
public:
    struct thread_str_ {
        virtual ~thread_str_() = default;
        virtual uint32_t run() = 0;

        std::atomic<bool> started = false;
    };

    // A body that runs T::run and keeps the T alive meanwhile.
    template <class T>
    struct thread_str_templated_sptr_ : thread_str_ {
        explicit thread_str_templated_sptr_(std::shared_ptr<T> shared) : object(std::move(shared)) {}
        uint32_t run() override { return object->run(); }

        std::shared_ptr<T> object;
    };

    // Returns once the thread runs. Throws the narrow text "Thread could not be started".
    void start(std::shared_ptr<thread_str_> body);

    // Waits for the thread's end, through failed waits too, and answers true then. Answers false at once when
    // called on the thread itself, or before `start`.
    bool join() noexcept;

private:
    tHandle thread_;
    unsigned id_ = 0;
};

// The place to name a thread for a debugger; it does nothing. The id -1 stands for the calling thread.
inline void setThreadName(uint32_t /*threadId*/, const char* /*name*/) {}

}  // namespace win32_utils
