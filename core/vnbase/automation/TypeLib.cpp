/*
 * Loads a type library from a file and looks up interface descriptions in it by GUID.
 */
#include "vnbase/automation/TypeLib.h"

#include "vnbase/error/Errors.h"
#include "vnbase/log/Log.h"

namespace vnbase {
namespace {

constexpr sLogSite kLogLookupFailed{"DispatchImpl", 168};
constexpr sErrorSite kNotLoaded{0, "DispatchImpl", 182};

}  // namespace

CTypeLib::CTypeLib(const std::wstring& path) {
    raiseIfFailed(LoadTypeLibEx(path.c_str(), REGKIND_NONE, library_.put()), kNotLoaded,
                  L"Loading a TLB from a resource file failed.The file \"" + path +
                      L"\" does either not exist or does not contain a type library. COM Error = ");
}

ITypeInfo* CTypeLib::getTypeInfo_(const GUID& iid) const {
    constexpr const char* kLead = "CTypeLib::getTypeInfo_() : Type info for guid \"";
    tComPtr<ITypeInfo> info;
    const HRESULT hr = library_->GetTypeInfoOfGuid(iid, info.put());
    // An interface that the library lacks goes to the ordinary log, while other failures go to the
    // error log with their site. Neither raises, so callers must test for null.
    if (hr == TYPE_E_ELEMENTNOTFOUND) {
        logText<kLogLifetime>(kLead, iid, "\" in TypeLib not found.\n");
    } else if (FAILED(hr)) {
        logError(kLogLookupFailed, kLead, iid, "\" in TypeLib not", " found or another error occured.\n");
    }
    // Hands the reference over to the caller instead of releasing it here.
    return info.detach();
}

}  // namespace vnbase
