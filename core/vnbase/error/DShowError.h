#pragma once

#include <string>

#include "vnbase/api/IDShowError.h"
#include "win32/ComPtr.h"

namespace vnbase {

// Counted apart from the CBaseObjects, so that the tree can tell a module's errors from its other objects: an
// error that a caller keeps holds its plug-in module's code, while the library's own code is never freed.
class CDShowError final : public IDShowError {
public:
    CDShowError(std::wstring message, uint32_t code, std::wstring sourceFile, uint32_t line,
                tComPtr<IDShowError> inner);
    // Shares the inner error.
    CDShowError(const CDShowError& other);
    CDShowError& operator=(const CDShowError&) = delete;

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;

    uint32_t getLine() const override { return line_; }
    uint32_t getCode() const override { return code_; }
    IDShowError* clone() const override;
    wchar_t* getSourceFile() const override;
    wchar_t* getMessage() const override;
    IDShowError* getInnerError() const override { return inner_.share(); }

    virtual ~CDShowError();

    // How many errors made by this module are alive.
    static long countLive() noexcept;

private:
    // The inner error when it is one of this module's and this is its last reference; null otherwise. The
    // caller owns what it gets.
    CDShowError* takeInnerIfLastReference() noexcept;

    const std::wstring sourceFile_;
    const uint32_t line_;
    const std::wstring message_;
    const uint32_t code_;
    // Taken out only while this error is being released.
    tComPtr<IDShowError> inner_;
    ULONG references_ = 1;
};

}  // namespace vnbase
