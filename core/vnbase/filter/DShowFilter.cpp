#include "vnbase/filter/DShowFilter.h"

#include <algorithm>
#include <optional>

#include "vnbase/error/Errors.h"
#include "vnbase/factory/DShowFactoryObjectInfo.h"
#include "vnbase/filter/DShowPin.h"
#include "vnbase/filter/PinConnection.h"
#include "vnbase/log/Log.h"
#include "win32/Enumerate.h"
#include "win32/Registry.h"
#include "win32/Strings.h"

using namespace win32_utils;

namespace vnbase {
namespace {

constexpr const char* kSource = "DShowFilter";
constexpr sErrorSite kNoFilter{0x10001, kSource, 47};
constexpr sErrorSite kClassNotCreated{0x10001, kSource, 60};
constexpr sErrorSite kMonikerNotBound{0x10001, kSource, 86};
constexpr sErrorSite kInfoNotCreated{0x10001, kSource, 97};
constexpr sErrorSite kNoPinEnumerator{0x10000, kSource, 121};
constexpr sLogSite kLogNoInputPin{kSource, 252};
constexpr sLogSite kLogNoOutputPin{kSource, 268};
constexpr sErrorSite kNoGraphName{0x10002, kSource, 325};

constexpr DWORD kCreationContext = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
constexpr const wchar_t* kNotBuilt = L"Filter could not be built from CLSID.\n";

std::wstring describeNames(const wchar_t* name, const wchar_t* instanceName) {
    return concat(L"pName=\"", name, L"\" pInstanceName=\"", instanceName, L"\"\n");
}

struct sFilterInfo {
    std::wstring name;
    bool inGraph;
};

std::optional<sFilterInfo> queryInfo(IBaseFilter& filter) {
    FILTER_INFO info{};
    if (FAILED(filter.QueryFilterInfo(&info))) {
        return std::nullopt;
    }
    const auto graph = adopt(info.pGraph);
    info.achName[MAX_FILTER_NAME - 1] = L'\0';
    return sFilterInfo{info.achName, static_cast<bool>(graph)};
}

// Calls a method of the filter's interface `I`; E_NOTIMPL when it has none.
template <class I, class... Arguments>
HRESULT forward(IDShowFilter* filter, HRESULT (I::*method)(Arguments...), Arguments... arguments) {
    const auto target = innerInterface<I>(filter);
    return target ? (target.get()->*method)(arguments...) : E_NOTIMPL;
}

}  // namespace

CDShowFilter::CDShowFilter(tComPtr<IBaseFilter> filter, const wchar_t* pName, const wchar_t* pInstanceName,
                           IUnknown* outer)
    : CDelegating(outer), name_(viewOf(pInstanceName)), filter_(std::move(filter)) {
    // A plug-in may hand on what its factory query could not make.
    if (!filter_) {
        raiseAt(kNoFilter,
                L"Filter could not be built from a null filter.\n" + describeNames(pName, pInstanceName));
    }
}

CDShowFilter::CDShowFilter(const CLSID& clsid, const wchar_t* pName, const wchar_t* pInstanceName,
                           IUnknown* outer)
    : CDelegating(outer), name_(viewOf(pInstanceName)) {
    if (FAILED(createInstance(clsid, filter_, kCreationContext))) {
        raiseAt(kClassNotCreated,
                concat(kNotBuilt, L"CLSID=\"", clsid, L"\" ", describeNames(pName, pInstanceName)));
    }
    info_ = makeObject<CDShowFactoryObjectInfo>(GUID_NULL, clsid, L"", nullptr);
}

CDShowFilter::CDShowFilter(IDShowFactoryObjectInfo* info, const wchar_t* pName, const wchar_t* pInstanceName,
                           IUnknown* outer)
    : CDelegating(outer), name_(viewOf(pInstanceName)), info_(info) {
    if (const auto moniker = adopt(info->getMoniker())) {
        if (FAILED(moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, filter_.putVoid())) || !filter_) {
            raiseAt(kMonikerNotBound, L"BindToObject( ..., IID_IBaseFilter, ... ) failed.\n" +
                                          describeNames(pName, pInstanceName));
        }
    } else if (FAILED(createInstance(info->getCLSID(), filter_, kCreationContext))) {
        raiseAt(kInfoNotCreated, kNotBuilt + describeNames(pName, pInstanceName));
    }
}

HRESULT CDShowFilter::NonDelegatingQueryInterface(REFIID iid, void** out) {
    if (iid == IID_ISpecifyPropertyPages && adopt(queryByIid(*filter_, iid))) {
        return GetInterface<ISpecifyPropertyPages>(this, out);
    }
    if ((iid == IID_IPersist || iid == IID_IPersistStream) && adopt(queryByIid(*filter_, iid))) {
        return GetInterface<IPersistStream>(this, out);
    }
    return CDelegating::NonDelegatingQueryInterface(iid, out);
}

std::vector<tComPtr<IPin>> CDShowFilter::pinsOf(PIN_DIRECTION direction) {
    tComPtr<IEnumPins> enumerator;
    const HRESULT hr = filter_->EnumPins(enumerator.put());
    raiseIfFailed(SUCCEEDED(hr) && !enumerator ? E_POINTER : hr, kNoPinEnumerator,
                  L"Could not enumerate pins on filter, because retrieving pin enumerator failed.Due to : ");
    auto pins = collect<IPin>(*enumerator);
    std::erase_if(pins, [direction](const tComPtr<IPin>& pin) {
        PIN_DIRECTION found{};
        return FAILED(pin->QueryDirection(&found)) || found != direction;
    });
    return pins;
}

uint32_t CDShowFilter::getInputPinCount() {
    return static_cast<uint32_t>(pinsOf(PINDIR_INPUT).size());
}

uint32_t CDShowFilter::getOutputPinCount() {
    return static_cast<uint32_t>(pinsOf(PINDIR_OUTPUT).size());
}

IDShowPin* CDShowFilter::getInputPin_(uint32_t index) {
    if (const auto pins = pinsOf(PINDIR_INPUT); index < pins.size()) {
        return createPin(pins[index]);
    }
    logNote(kLogNoInputPin, "CDShowFilter::getInputPin_( unsigned int i ) const : pin #\"", index,
            "\" not found.\n");
    return nullptr;
}

IDShowPin* CDShowFilter::getOutputPin_(uint32_t index) {
    if (const auto pins = pinsOf(PINDIR_OUTPUT); index < pins.size()) {
        return createPin(pins[index]);
    }
    logNote(kLogNoOutputPin, "CDShowFilter::getOutputPin_( unsigned int i ) const : pin \"", index,
            "\"not found.\n");
    return nullptr;
}

IDShowPin* CDShowFilter::createPin(const tComPtr<IPin>& pin) {
    return pin ? makeObject<CDShowPin>(pin, this).detach() : nullptr;
}

wchar_t* CDShowFilter::getFriendlyName() {
    return info_ ? info_->getFriendlyName() : nullptr;
}

wchar_t* CDShowFilter::getDisplayName() {
    return info_ ? info_->getDisplayName() : nullptr;
}

std::wstring CDShowFilter::getName() {
    if (isInGraph()) {
        return name_ = adoptString(getGraphName());
    }
    if (name_.empty()) {
        name_ = adoptString(getFriendlyName());
    }
    if (name_.empty()) {
        const std::wstring key = concat(L"CLSID\\", getClassID());
        name_ = readRegistryText(HKEY_CLASSES_ROOT, key.c_str(), nullptr, 254).value_or(key);
    }
    return name_;
}

IDShowFilterGraph* CDShowFilter::getFilterGraph() {
    return graphLink_ ? graphLink_->resolve() : tComPtr(foreignGraph_).detach();
}

bool CDShowFilter::isInGraph() {
    const auto info = queryInfo(*filter_);
    return info && info->inGraph;
}

wchar_t* CDShowFilter::getGraphName() {
    const auto info = queryInfo(*filter_);
    if (!info) {
        raiseAt(kNoGraphName, L"FilterGraphName could not be retrieved.\n");
    }
    auto name = requireTaskMem<wchar_t>(MAX_FILTER_NAME);
    std::fill(std::ranges::copy(info->name, name.get()).out, name.get() + MAX_FILTER_NAME, L'\0');
    return name.detach();
}

void CDShowFilter::addToGraph(IDShowFilterGraph* graph) {
    if (!graph) {
        return;
    }
    if (FAILED(graph->addFilter(filter_.get(), getName().c_str()))) {
        return;
    }
    const auto source = queryInterface<IGraphLinkSource>(graph);
    graphLink_.attach(source ? source->getLink() : nullptr);
    foreignGraph_ = source ? nullptr : graph;
}

void CDShowFilter::removeFromGraph() {
    // A filter that the manager keeps stays linked to its graph, so that it can be removed later.
    if (const auto graph = adopt(getFilterGraph());
        graph && FAILED(graph->removeFilter(filter_.get())) && isInGraph()) {
        return;
    }
    graphLink_.releaseInterface();
    foreignGraph_ = nullptr;
}

GUID CDShowFilter::getClassID() {
    GUID clsid{};
    return SUCCEEDED(filter_->GetClassID(&clsid)) ? clsid : GUID_NULL;
}

IUnknown* CDShowFilter::getInterface(REFIID iid) {
    return queryByIid(*filter_, iid);
}

bool CDShowFilter::connectPins(IDShowPin* output, IDShowPin* input, const AM_MEDIA_TYPE* type) {
    connectInGraph(*this, output, input, type);
    return true;
}

void CDShowFilter::disconnectPin(IDShowPin* pin) {
    disconnectInGraph(*this, pin);
}

HRESULT CDShowFilter::GetPages(CAUUID* pages) {
    return pages ? forward(this, &ISpecifyPropertyPages::GetPages, pages) : E_POINTER;
}

HRESULT CDShowFilter::GetClassID(CLSID* clsid) {
    return filter_->GetClassID(clsid);
}

HRESULT CDShowFilter::IsDirty() {
    return forward(this, &IPersistStream::IsDirty);
}

HRESULT CDShowFilter::Load(IStream* stream) {
    return forward(this, &IPersistStream::Load, stream);
}

HRESULT CDShowFilter::Save(IStream* stream, BOOL clearDirty) {
    return forward(this, &IPersistStream::Save, stream, clearDirty);
}

HRESULT CDShowFilter::GetSizeMax(ULARGE_INTEGER* size) {
    return forward(this, &IPersistStream::GetSizeMax, size);
}

}  // namespace vnbase
