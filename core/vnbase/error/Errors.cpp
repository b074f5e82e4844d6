/*
 * Builds and throws the module's errors, and renders an error with its causes as text. The raising
 * functions all end in raiseError, which throws a CDShowError by value, so handlers can catch it
 * as IDShowError.
 */
#include "vnbase/error/Errors.h"

#include "vnbase/error/DShowError.h"
#include "win32/ErrorText.h"
#include "win32/Strings.h"

using namespace win32_utils;

namespace vnbase {

void raiseError(const wchar_t* message, uint32_t code, const char* sourceFile, uint32_t line,
                IDShowError* inner) {
    throw CDShowError(toText(message), code, utf8ToWString(sourceFile ? sourceFile : ""), line, inner);
}

void raiseErrorWithInner(const wchar_t* message, uint32_t code, const char* sourceFile, uint32_t line,
                         const IDShowError& inner) {
    // The clone's own reference is held by a temporary that lives until the throw; the new error
    // shares the clone and keeps it alive after that.
    raiseError(message, code, sourceFile, line, adopt(inner.clone()).get());
}

void raiseAt(const sErrorSite& site, const std::wstring& message) {
    raiseError(message.c_str(), site.code, site.source, site.line, nullptr);
}

void raiseAt(const sErrorSite& site, const std::wstring& message, const IDShowError& cause) {
    raiseErrorWithInner(message.c_str(), site.code, site.source, site.line, cause);
}

HRESULT raiseIfFailed(HRESULT hr, const sErrorSite& site, std::wstring_view lead) {
    if (FAILED(hr)) {
        // The lead is joined to the text as it stands, so it must bring its own separator, as in
        // "COM Error = ".
        raiseAt(site, concat(lead, getErrorText(hr)));
    }
    return hr;
}

std::wstring formatError(const IDShowError* error, bool withInner, bool withLocation) {
    // A chain of causes may be longer than the stack is deep, and each block is appended once.
    std::wstring text;
    tComPtr<IDShowError> cause;
    // A null error gives an empty text.
    while (error) {
        text += concat(L"Error = ", adoptString(error->getMessage()), L"\n");
        if (const std::wstring source = adoptString(error->getSourceFile());
            withLocation && source.size() > 2) {
            text += concat(L"In file : \"", source, L"\" at line : ", error->getLine(), L"\n");
        }
        text += L"\n";
        if (!withInner) {
            break;
        }
        // The error rendered last stays held by its outer one.
        cause = adopt(error->getInnerError());
        error = cause.get();
    }
    return text;
}

}  // namespace vnbase
