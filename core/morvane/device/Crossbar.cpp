#include "morvane/device/Crossbar.h"

#include <cstring>

#include "morvane/device/VideoCaptureDevice.h"
#include "vnbase/error/Errors.h"
#include "vnbase/factory/DShowFactoryObjectInfo.h"
#include "vnbase/log/Log.h"
#include "win32/Enumerate.h"
#include "win32/ErrorText.h"
#include "win32/MissingDeclarations.h"
#include "win32/Strings.h"

using namespace vnbase;
using win32_utils::concat;

namespace morvane_dll {
namespace {

constexpr const char* kSource = "CrossBar";
constexpr sLogSite kLogNoMedium{kSource, 27};
constexpr sLogSite kLogNotBound{kSource, 80};
constexpr sErrorSite kNoCrossbarInterface{0x60003, kSource, 108};
constexpr sErrorSite kRouteRefused{0x60001, kSource, 138};
constexpr sErrorSite kNoRoute{0x60002, kSource, 183};
constexpr sErrorSite kNoOutputOfType{0x60002, kSource, 201};
constexpr sErrorSite kNoInputType{0x60002, kSource, 246};
constexpr sErrorSite kNoOutputType{0x60002, kSource, 265};

constexpr const wchar_t* kRouteUnknown = L"Could not get route of pin on crossbar.";

bool isAudio(int32_t connectorType) {
    return connectorType >= PhysConn_Audio_Tuner;
}

int32_t readPinType(IAMCrossbar& crossbar, bool isInput, int32_t index, const sErrorSite& site) {
    LONG related = 0;
    LONG type = 0;
    raiseIfFailed(crossbar.get_CrossbarPinInfo(isInput, index, &related, &type), site,
                  concat(L"Could not get type of pin on crossbar.",
                         L"Could not get PhysicalConnectorType of pin \"", index, L"\", due to : "));
    return type;
}

bool isCrossbarFor(IMoniker& candidate, const REGPINMEDIUM& wanted) {
    tComPtr<IBaseFilter> filter;
    if (FAILED(candidate.BindToObject(nullptr, nullptr, IID_IBaseFilter, filter.putVoid()))) {
        logError(kLogNotBound, "CVideoCaptureDevice::getCrossbar() : bind to object failed.\n");
        return false;
    }
    if (!queryInterface<IAMCrossbar>(filter)) {
        return false;
    }
    const auto output = adopt(makeObject<CDShowFilter>(filter)->getOutputPin_(0));
    REGPINMEDIUM medium{};
    return SUCCEEDED(getFirstPinMedium(innerInterface<IPin>(output).get(), medium)) &&
           medium.clsMedium == wanted.clsMedium && medium.dw1 == wanted.dw1 && medium.dw2 == wanted.dw2;
}

tComPtr<IMoniker> findCrossbar(REGPINMEDIUM medium) {
    tComPtr<IFilterMapper2> mapper;
    tComPtr<IEnumMoniker> candidates;
    const GUID anyType[2] = {};
    if (FAILED(createInstance(CLSID_FilterMapper2, mapper)) ||
        FAILED(mapper->EnumMatchingFilters(candidates.put(), 0, TRUE, MERIT_DO_NOT_USE, FALSE, 0, nullptr,
                                           nullptr, nullptr, FALSE, TRUE, 0, anyType, &medium, nullptr)) ||
        !candidates) {
        return nullptr;
    }
    tComPtr<IMoniker> found;
    forEach<IMoniker>(*candidates, [&](const tComPtr<IMoniker>& candidate) {
        if (isCrossbarFor(*candidate, medium)) {
            found = candidate;
        }
        return !found;
    });
    return found;
}

}  // namespace

HRESULT getFirstPinMedium(IPin* pin, REGPINMEDIUM& medium) {
    tComPtr<IKsPin> ksPin;
    HRESULT hr = pin ? queryInterface(pin, ksPin) : E_POINTER;
    tTaskMem<KSMULTIPLE_ITEM> mediums;
    if (FAILED(hr) || FAILED(hr = ksPin->KsQueryMediums(mediums.put()))) {
        return hr;
    }
    if (!mediums || mediums->Count == 0 || mediums->Size < sizeof(KSMULTIPLE_ITEM) + sizeof medium) {
        return E_FAIL;
    }
    std::memcpy(&medium, mediums.get() + 1, sizeof medium);
    return S_OK;
}

IUnknown* CVideoCaptureDevice::getCrossbar(IDShowPin* input, IUnknown* outer) {
    if (!input) {
        return nullptr;
    }
    REGPINMEDIUM medium{};
    if (const HRESULT hr = getFirstPinMedium(innerInterface<IPin>(input).get(), medium); FAILED(hr)) {
        logError(kLogNoMedium,
                 "CVideoCaptureDevice::getCrossbar() : pin medium could not be retrieved. hr = ", int32_t{hr},
                 "\n");
        return nullptr;
    }
    const auto moniker = findCrossbar(medium);
    if (!moniker) {
        return nullptr;
    }
    const auto info = makeObject<CDShowFactoryObjectInfo>(moniker.get(), GUID_NULL, nullptr);
    return asUnknown(new CCrossbar(info.get(), outer));
}

CCrossbar::CCrossbar(IDShowFactoryObjectInfo* info, IUnknown* outer)
    : CDelegating(info, nullptr, nullptr, outer) {
    crossbar_ = queryInterface<IAMCrossbar>(innerFilter());
    if (!crossbar_) {
        raiseAt(kNoCrossbarInterface, L"Could not retrieve IAMCrossbar from Crossbar filter.");
    }
}

HRESULT CCrossbar::NonDelegatingQueryInterface(REFIID iid, void** out) {
    return iid == iidOf<IDShowCrossbar>() ? GetInterface<IDShowCrossbar>(this, out)
                                          : CDShowFilter::NonDelegatingQueryInterface(iid, out);
}

void CCrossbarRouting::autoRoute(int32_t input) {
    const int32_t outputs = getOutputPinCount();
    for (int32_t output = 0; output < outputs; ++output) {
        const int32_t outputType = getOutputPinType(output);
        if (isAudio(outputType) != isAudio(getInputPinType(input))) {
            continue;
        }
        try {
            route(input, output);
            return;
        } catch (const IDShowError& error) {
            if (LOWORD(error.getCode()) != LOWORD(kRouteRefused.code)) {
                throw;
            }
        }
    }
}

HRESULT CCrossbarRouting::route(int32_t input, int32_t output) {
    const HRESULT hr = crossbar_->Route(output, input);
    // A crossbar answers S_FALSE for two pins that it cannot route: nothing was switched.
    if (FAILED(hr) || hr == S_FALSE) {
        raiseAt(kRouteRefused,
                concat(L"Could not set route on crossbar.", L"Could not connect in \"", input,
                       L"\" with out \"", output, L"\", due to : ", win32_utils::getErrorText(hr)));
    }
    return hr;
}

int32_t CCrossbarRouting::getRoutedInputByType(int32_t outputType) {
    const int32_t outputs = getOutputPinCount();
    for (int32_t output = 0; output < outputs; ++output) {
        if (getOutputPinType(output) == outputType) {
            return getRoutedInput(output);
        }
    }
    raiseAt(kNoOutputOfType,
            concat(kRouteUnknown, L"Could not find route of PhysicalConnectorType \"", outputType, L"\""));
}

int32_t CCrossbarRouting::getRoutedInput(int32_t output) {
    LONG input = -1;
    raiseIfFailed(crossbar_->get_IsRoutedTo(output, &input), kNoRoute,
                  concat(kRouteUnknown, L"Could not find route of pin \"", output, L"\", due to : "));
    return input;
}

int32_t CCrossbarRouting::getInputPinCount() {
    LONG outputs = -1;
    LONG inputs = -1;
    return SUCCEEDED(crossbar_->get_PinCounts(&outputs, &inputs)) ? inputs : -1;
}

int32_t CCrossbarRouting::getOutputPinCount() {
    LONG outputs = -1;
    LONG inputs = -1;
    return SUCCEEDED(crossbar_->get_PinCounts(&outputs, &inputs)) ? outputs : -1;
}

int32_t CCrossbarRouting::getInputPinType(int32_t input) {
    return readPinType(*crossbar_, true, input, kNoInputType);
}

int32_t CCrossbarRouting::getOutputPinType(int32_t output) {
    return readPinType(*crossbar_, false, output, kNoOutputType);
}

}  // namespace morvane_dll
