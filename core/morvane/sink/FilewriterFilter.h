#pragma once

#include "vnbase/api/IFileConfig.h"
#include "vnbase/filter/DShowFilter.h"

namespace morvane_dll {

// The system's File writer.
class CFilewriterFilter final : public CImplements<vnbase::CDShowFilter, vnbase::IFileConfig> {
public:
    // Both raise when the filter can't be made. `outer` may be null.
    static IUnknown* CreateInstance(IUnknown* outer);
    explicit CFilewriterFilter(IUnknown* outer);

    HRESULT setFileName(const wchar_t* name) override;
    wchar_t* getFileName() override;

private:
    tComPtr<IFileSinkFilter> sink_;
};

}  // namespace morvane_dll
