/*
 * Serves the IDispatch calls of an automation object from the one ITypeInfo it was constructed
 * with, so that names, ids and calls are resolved by the type library instead of by a hand-written
 * table.
 */
#include "vnbase/automation/DispatchImpl.h"

#include "win32/Guarded.h"

namespace vnbase {

HRESULT CDispatchImpl::NonDelegatingQueryInterface(REFIID iid, void** out) {
    return iid == IID_IDispatch ? GetInterface(getDispatch(), out)
                                : CUnknown::NonDelegatingQueryInterface(iid, out);
}

HRESULT CDispatchImpl::dispGetTypeInfoCount(UINT* count) {
    // Missing type information is reported only when there is a place for the count; a null
    // `count` goes to storeResult either way.
    return count && !typeInfo_ ? E_UNEXPECTED : storeResult(count, 1U);
}

HRESULT CDispatchImpl::dispGetTypeInfo(UINT index, LCID, ITypeInfo** typeInfo) {
    if (!typeInfo) {
        return E_POINTER;
    }
    if (index != 0) {
        // The count is 1, so 0 is the one valid index.
        return DISP_E_BADINDEX;
    }
    *typeInfo = typeInfo_.share();
    return *typeInfo ? S_OK : E_UNEXPECTED;
}

HRESULT CDispatchImpl::dispGetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    return typeInfo_ ? DispGetIDsOfNames(typeInfo_.get(), names, count, ids) : E_UNEXPECTED;
}

HRESULT CDispatchImpl::dispInvoke(void* instance, DISPID member, REFIID, LCID, WORD flags,
                                  DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                                  UINT* badArgument) {
    return typeInfo_ ? typeInfo_->Invoke(instance, member, flags, parameters, result, exception, badArgument)
                     : E_UNEXPECTED;
}

}  // namespace vnbase
