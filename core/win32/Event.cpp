#include "win32/Event.h"

namespace win32_utils {

CEvent::CEvent(bool manualReset, bool initialState)
    : handle_(CreateEventA(nullptr, manualReset, initialState, nullptr)) {
    if (!handle_) {
        throw -1;
    }
}

}  // namespace win32_utils
