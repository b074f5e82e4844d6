#pragma once

#include "vnbase/api/Guid.h"

namespace vnbase {

// The file of a file source, a file writer or a recording sink.
struct IFileConfig : IUnknown {
    // Raises when the filter refuses the name, and the earlier name stays. A sink that is in no graph keeps
    // it and answers S_FALSE.
    virtual HRESULT setFileName(const wchar_t* name) = 0;
    // Null when there is none. Raises when the filter does not say, and std::bad_alloc when a sink can't copy
    // its name.
    virtual wchar_t* getFileName() = 0;
};

}  // namespace vnbase

VN_DECLARE_IID(vnbase::IFileConfig, "{C60EF4E8-92D7-4C1A-816B-3CAEE8725E45}")
