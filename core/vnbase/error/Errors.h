#pragma once

#include <string>
#include <string_view>

#include "vnbase/api/IDShowError.h"

namespace vnbase {

// What an error reports of its origin. Callers and support staff match on these values, so they are constants
// and do not follow the source when it is edited.
struct sErrorSite {
    uint32_t code;
    const char* source;
    uint32_t line;
};

// Shares `inner`, which may be null. A null message counts as empty.
[[noreturn]] void raiseError(const wchar_t* message, uint32_t code, const char* sourceFile, uint32_t line,
                             IDShowError* inner);

// Clones `inner`, so it may be an error that was just caught.
[[noreturn]] void raiseErrorWithInner(const wchar_t* message, uint32_t code, const char* sourceFile,
                                      uint32_t line, const IDShowError& inner);

[[noreturn]] void raiseAt(const sErrorSite& site, const std::wstring& message);
[[noreturn]] void raiseAt(const sErrorSite& site, const std::wstring& message, const IDShowError& cause);

// Raises `lead` followed by the text of `hr` when that is a failure; otherwise answers `hr`.
HRESULT raiseIfFailed(HRESULT hr, const sErrorSite& site, std::wstring_view lead);

// One block of text for the error and, `withInner`, for each of its causes. Whole, or std::bad_alloc when an
// error's text can't be copied.
std::wstring formatError(const IDShowError* error, bool withInner, bool withLocation);

}  // namespace vnbase
