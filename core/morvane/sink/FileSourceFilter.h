#pragma once

#include "vnbase/api/IFileConfig.h"
#include "vnbase/filter/DShowFilter.h"

namespace morvane_dll {

// The system's File Source (Async.).
class CFileSourceFilter final : public CImplements<vnbase::CDShowFilter, vnbase::IFileConfig> {
public:
    // Raises when the filter can't be made.
    CFileSourceFilter();

    HRESULT setFileName(const wchar_t* name) override;
    wchar_t* getFileName() override;

private:
    const tComPtr<IFileSourceFilter> source_;
};

}  // namespace morvane_dll
