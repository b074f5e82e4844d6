#pragma once

#include "dsbase/MediaType.h"
#include "vnbase/error/Errors.h"

namespace morvane_dll {

// The name that an IFileSourceFilter or IFileSinkFilter has, for the caller to free. Raises `lead` and the
// text of the failure when the filter does not say, or is null.
template <class FileFilter>
[[nodiscard]] wchar_t* getCurrentFile(const tComPtr<FileFilter>& filter, const vnbase::sErrorSite& site,
                                      std::wstring_view lead) {
    wchar_t* name = nullptr;
    CMediaType type;
    vnbase::raiseIfFailed(filter ? filter->GetCurFile(&name, &type) : E_NOINTERFACE, site, lead);
    return name;
}

}  // namespace morvane_dll
