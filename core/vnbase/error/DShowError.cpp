#include "vnbase/error/DShowError.h"

#include <atomic>

#include "dsbase/Aggregatable.h"
#include "win32/Strings.h"

namespace vnbase {
namespace {

std::atomic<long> liveErrors = 0;

// The first pointer of every COM object is its table of operations. Each module that links this class has a
// table of its own, as has a caller's own error class in whatever language, so it tells the errors that this
// copy made from all others without asking anything of the object.
const void* operationsOf(const IDShowError* error) {
    return *reinterpret_cast<const void* const*>(error);
}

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
    // A chain of causes may be longer than the stack is deep. So each inner error of ours that goes with its
    // outer one is taken out of it and destroyed next, rather than from inside the outer one's destructor.
    for (CDShowError* error = this; error;) {
        CDShowError* const inner = error->takeInnerIfLastReference();
        delete error;
        error = inner;
    }
    return 0;
}

CDShowError* CDShowError::takeInnerIfLastReference() noexcept {
    if (!inner_ || operationsOf(inner_.get()) != operationsOf(this)) {
        return nullptr;
    }
    // Only this class of this module has that table, and nothing derives from it.
    auto* const inner = static_cast<CDShowError*>(inner_.get());
    return inner->references_ == 1 ? static_cast<CDShowError*>(inner_.detach()) : nullptr;
}

IDShowError* CDShowError::clone() const {
    return new CDShowError(*this);
}

wchar_t* CDShowError::getSourceFile() const {
    return win32_utils::copyToTaskMem(sourceFile_);
}

wchar_t* CDShowError::getMessage() const {
    return win32_utils::copyToTaskMem(message_);
}

}  // namespace vnbase
