#include "vnbase/factory/DeviceEnumeration.h"

#include "win32/Enumerate.h"

namespace vnbase {

bool enumerateDeviceCategory(const GUID& category, const sEnumeratorSites& sites,
                             const std::function<bool(IMoniker*)>& visit) {
    constexpr std::wstring_view kFailure = L"SystemDeviceEnumerator could not be retrieved Due to : ";
    tComPtr<ICreateDevEnum> devices;
    raiseIfFailed(createInstance(CLSID_SystemDeviceEnum, devices), sites.noEnumerator, kFailure);

    tComPtr<IEnumMoniker> monikers;
    const HRESULT hr = raiseIfFailed(devices->CreateClassEnumerator(category, monikers.put(), 0),
                                     sites.noCategory, kFailure);
    if (hr == S_FALSE || !monikers) {
        return true;
    }
    return forEach<IMoniker>(*monikers,
                             [&](const tComPtr<IMoniker>& moniker) { return visit(moniker.get()); });
}

}  // namespace vnbase
