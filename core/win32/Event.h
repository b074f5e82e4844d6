#pragma once

#include "win32/Owned.h"

namespace win32_utils {

class CEvent {
public:
    // Throws the int -1 when the system has no event to give.
    CEvent(bool manualReset, bool initialState);

    void set() noexcept { SetEvent(handle_.get()); }
    void reset() noexcept { ResetEvent(handle_.get()); }
    HANDLE handle() const noexcept { return handle_.get(); }

private:
    tHandle handle_;
};

}  // namespace win32_utils
