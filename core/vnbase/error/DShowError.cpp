#include "vnbase/error/DShowError.h"

#include <atomic>

#include "dsbase/Aggregatable.h"
#include "win32/Strings.h"

namespace vnbase {
namespace {

std::atomic<long> liveErrors = 0;

}  // namespace

CDShowError::CDShowError(std::wstring message, uint32_t code, std::wstring sourceFile, uint32_t line,
                         tComPtr<IDShowError> inner)
    : sourceFile_(std::move(sourceFile)),
      line_(line),
      message_(std::move(message)),
      code_(code),
      inner_(std::move(inner)) {
    ++liveErrors;
}

CDShowError::~CDShowError() {
    --liveErrors;
}

long CDShowError::countLive() noexcept {
    return liveErrors;
}

CDShowError::CDShowError(const CDShowError& other)
    : CDShowError(other.message_, other.code_, other.sourceFile_, other.line_, other.inner_) {}

HRESULT CDShowError::QueryInterface(REFIID iid, void** out) {
    if (!out) {
        return E_POINTER;
    }
    *out = nullptr;
    return iid == IID_IUnknown ? GetInterface<IUnknown>(this, out) : E_NOINTERFACE;
}

ULONG CDShowError::AddRef() {
    return ++references_;
}

ULONG CDShowError::Release() {
    if (references_ > 1) {
        return --references_;
    }
    delete this;
    return 0;
}

IDShowError* CDShowError::clone() const {
    return new CDShowError(*this);
}

wchar_t* CDShowError::getSourceFile() const {
    return win32_utils::wstringToCoTaskMem(sourceFile_);
}

wchar_t* CDShowError::getMessage() const {
    return win32_utils::wstringToCoTaskMem(message_);
}

}  // namespace vnbase
