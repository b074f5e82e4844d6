#pragma once

#include <ocidl.h>

#include <string>
#include <vector>

#include "dsbase/Unknown.h"
#include "vnbase/api/IDShowFactory.h"
#include "vnbase/api/IDShowFilter.h"
#include "vnbase/api/IGraphLink.h"
#include "vnbase/filter/InnerInterface.h"

namespace vnbase {

// Wraps one DirectShow filter. It offers property pages and persistence when that filter does.
class CDShowFilter
    : public CDelegating<CImplements<CUnknown, IDShowFilter>, ISpecifyPropertyPages, IPersistStream> {
public:
    // `pName` serves only the error texts, and `pInstanceName` is the name to offer to a graph. The first
    // constructor raises for a null filter, the last two when the filter can't be made.
    explicit CDShowFilter(tComPtr<IBaseFilter> filter, const wchar_t* pName = nullptr,
                          const wchar_t* pInstanceName = nullptr, IUnknown* outer = nullptr);
    explicit CDShowFilter(const CLSID& clsid, const wchar_t* pName = nullptr,
                          const wchar_t* pInstanceName = nullptr, IUnknown* outer = nullptr);
    explicit CDShowFilter(IDShowFactoryObjectInfo* info, const wchar_t* pName = nullptr,
                          const wchar_t* pInstanceName = nullptr, IUnknown* outer = nullptr);

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

    uint32_t getInputPinCount() override;
    uint32_t getOutputPinCount() override;
    IDShowPin* getInputPin_(uint32_t index) override;
    IDShowPin* getOutputPin_(uint32_t index) override;
    wchar_t* getFriendlyName() override;
    wchar_t* getDisplayName() override;
    IDShowFilterGraph* getFilterGraph() override;
    bool isInGraph() override;
    wchar_t* getGraphName() override;
    void addToGraph(IDShowFilterGraph* graph) override;
    void removeFromGraph() override;
    GUID getClassID() override;
    IUnknown* getInterface(REFIID iid) override;
    bool onConnect(IDShowPin*) override { return true; }
    bool onDisconnect(IDShowPin*) override { return true; }
    bool connectPins(IDShowPin* output, IDShowPin* input, const AM_MEDIA_TYPE* type) override;
    void disconnectPin(IDShowPin* pin) override;

    HRESULT GetPages(CAUUID* pages) override;
    HRESULT GetClassID(CLSID* clsid) override;
    HRESULT IsDirty() override;
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;
    HRESULT GetSizeMax(ULARGE_INTEGER* size) override;

    // The first there is of: the name in the graph, the name last answered or given, the friendly name, and
    // the name of the class in the registry.
    virtual std::wstring getName();

protected:
    virtual IDShowPin* createPin(const tComPtr<IPin>& pin);

    const tComPtr<IBaseFilter>& innerFilter() const { return filter_; }

private:
    std::vector<tComPtr<IPin>> pinsOf(PIN_DIRECTION direction);

    std::wstring name_;
    tComPtr<IBaseFilter> filter_;
    tComPtr<IDShowFactoryObjectInfo> info_;

    // At most one is set. A graph that is not the library's gives no link, and must outlast its use.
    tComPtr<IGraphLink> graphLink_;
    IDShowFilterGraph* foreignGraph_ = nullptr;
};

}  // namespace vnbase
