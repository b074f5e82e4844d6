#pragma once

#include "dsbase/Unknown.h"
#include "vnbase/factory/FactoryQuery.h"

namespace vnbase {

// Answers IDispatch from one ITypeInfo. Without type information, the calls that need it answer E_UNEXPECTED.
class CDispatchImpl : public CUnknown {
public:
    CDispatchImpl(tComPtr<ITypeInfo> typeInfo, IUnknown* outer)
        : CUnknown(outer), typeInfo_(std::move(typeInfo)) {}

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

protected:
    // The object's IDispatch face, without a reference.
    virtual IDispatch* getDispatch() = 0;

    virtual HRESULT dispGetTypeInfoCount(UINT* count);
    virtual HRESULT dispGetTypeInfo(UINT index, LCID, ITypeInfo** typeInfo);
    virtual HRESULT dispGetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids);
    // `instance` is the interface that the type information describes.
    virtual HRESULT dispInvoke(void* instance, DISPID member, REFIID, LCID, WORD flags,
                               DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                               UINT* badArgument);

private:
    const tComPtr<ITypeInfo> typeInfo_;
};

// The base of an object with the dual interface `Dual`, whose type information comes from the factory query.
template <class Dual>
class CAutomationObject : public CImplements<CDispatchImpl, Dual> {
public:
    explicit CAutomationObject(IUnknown* outer = nullptr)
        : CImplements<CDispatchImpl, Dual>(adopt(getFactoryQuery().getTypeInfo(iidOf<Dual>())), outer) {}

    HRESULT GetTypeInfoCount(UINT* count) override { return this->dispGetTypeInfoCount(count); }
    HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** typeInfo) override {
        return this->dispGetTypeInfo(index, locale, typeInfo);
    }
    HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override {
        return this->dispGetIDsOfNames(iid, names, count, locale, ids);
    }
    HRESULT Invoke(DISPID member, REFIID iid, LCID locale, WORD flags, DISPPARAMS* parameters,
                   VARIANT* result, EXCEPINFO* exception, UINT* badArgument) override {
        return this->dispInvoke(static_cast<Dual*>(this), member, iid, locale, flags, parameters, result,
                                exception, badArgument);
    }

protected:
    IDispatch* getDispatch() override { return static_cast<Dual*>(this); }
};

}  // namespace vnbase
