#pragma once

#include <string>

#include "win32/ComPtr.h"

namespace vnbase {

// The type library in a file's resources. It is loaded, not registered.
class CTypeLib {
public:
    // Raises when the file holds none.
    explicit CTypeLib(const std::wstring& path);
    virtual ~CTypeLib() = default;

    // With a reference for the caller; null, and logged, when the library has no such interface.
    ITypeInfo* getTypeInfo_(const GUID& iid) const;

private:
    tComPtr<ITypeLib> library_;
};

}  // namespace vnbase
