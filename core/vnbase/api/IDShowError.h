#pragma once

#include "vnbase/api/Guid.h"

namespace vnbase {

// The library's error, the one that "raises" means (Guid.h lists the others that may be thrown). It is no
// std::exception and has no IID. The thrown object ends with its catch clause, so keep a clone() and never a
// reference. An error belongs to one thread at a time.
struct IDShowError : IUnknown {
    virtual uint32_t getLine() const = 0;
    // The high 16 bits name the component, the low 16 bits the error within it.
    virtual uint32_t getCode() const = 0;
    virtual IDShowError* clone() const = 0;
    // Each is a copy for CoTaskMemFree, null when it is empty. Throws std::bad_alloc when a text that is not
    // empty can't be copied.
    virtual wchar_t* getSourceFile() const = 0;
    virtual wchar_t* getMessage() const = 0;
    // The error that caused this one, or null.
    virtual IDShowError* getInnerError() const = 0;
};

}  // namespace vnbase
