#include "rig/Registration.h"

#include <stdexcept>

#include "vnbase/api/Guid.h"
#include "win32/Guarded.h"
#include "win32/Strings.h"

using win32_utils::concat;

namespace rig {
namespace {

constexpr std::wstring_view kInstancePrefix = L"MorvaneRig";

class CClassFactory final : public CImplements<CAggregatable, IClassFactory> {
public:
    explicit CClassFactory(tCreator creator) : creator_(std::move(creator)) {}

    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
        *out = nullptr;
        return guarded([&] {
            const auto object = adopt(creator_(outer));
            return object ? object->QueryInterface(iid, out) : E_FAIL;
        });
    }
    HRESULT LockServer(BOOL) override { return S_OK; }

private:
    const tCreator creator_;
};

void require(HRESULT hr, const char* what) {
    if (FAILED(hr)) {
        throw std::runtime_error(std::string("the rig could not ") + what + ": " + std::to_string(hr));
    }
}

// In rising order, which is the order in which the system then enumerates the filters.
CLSID nextClassId() {
    static CLSID last = vnbase::guid("{6D5A0000-3C41-4E7B-8F20-9B1E7C44A2D0}");
    ++last.Data1;
    return last;
}

std::wstring instancesKey(const GUID& category) {
    return concat(L"CLSID\\", category, L"\\Instance");
}

std::wstring instanceName(const CLSID& clsid, std::wstring_view tag) {
    return concat(kInstancePrefix, clsid, tag);
}

}  // namespace

tComPtr<IClassFactory> makeClassFactory(tCreator creator) {
    return makeObject<CClassFactory>(std::move(creator));
}

CServedClass::CServedClass(const CLSID& clsid, tCreator creator) {
    require(CoRegisterClassObject(clsid, makeClassFactory(std::move(creator)).get(), CLSCTX_INPROC_SERVER,
                                  REGCLS_MULTIPLEUSE, &cookie_),
            "serve a class");
}

CServedClass::~CServedClass() {
    CoRevokeClassObject(cookie_);
}

void listFilter(const GUID& category, const CLSID& clsid, const std::wstring& name,
                const REGPINMEDIUM* outputMedium, std::wstring_view tag) {
    // Wine's mapper passes over a pin that has no media type.
    const REGPINTYPES type{&MEDIATYPE_AnalogVideo, &MEDIASUBTYPE_NULL};
    const REGFILTERPINS2 pin{REG_PINFLAG_B_OUTPUT, 1, 1, &type, 1, outputMedium, nullptr};
    REGFILTER2 description{};
    description.dwVersion = 2;
    description.dwMerit = MERIT_DO_NOT_USE;
    description.cPins2 = outputMedium ? 1 : 0;
    description.rgPins2 = &pin;

    tComPtr<IFilterMapper2> mapper;
    require(createInstance(CLSID_FilterMapper2, mapper), "reach the filter mapper");
    require(mapper->RegisterFilter(clsid, name.c_str(), nullptr, &category, instanceName(clsid, tag).c_str(),
                                   &description),
            "list a filter");
}

CListedFilter::CListedFilter(const GUID& category, const std::wstring& name, tCreator creator,
                             const REGPINMEDIUM* outputMedium, std::wstring_view tag)
    : category_(category), clsid_(nextClassId()), tag_(tag), served_(clsid_, std::move(creator)) {
    listFilter(category, clsid_, name, outputMedium, tag);
}

CListedFilter::~CListedFilter() {
    RegDeleteTreeW(HKEY_CLASSES_ROOT,
                   concat(instancesKey(category_), L"\\", instanceName(clsid_, tag_)).c_str());
}

void CListedFilter::purge() {
    for (const GUID& category :
         {CLSID_VideoInputDeviceCategory, CLSID_VideoCompressorCategory, CLSID_LegacyAmFilterCategory}) {
        tRegistryKey instances;
        RegOpenKeyExW(HKEY_CLASSES_ROOT, instancesKey(category).c_str(), 0, KEY_ALL_ACCESS, instances.put());
        wchar_t name[MAX_PATH];
        for (DWORD i = 0; instances && RegEnumKeyW(instances.get(), i, name, MAX_PATH) == ERROR_SUCCESS;) {
            const bool removed = std::wstring_view(name).starts_with(kInstancePrefix) &&
                                 RegDeleteTreeW(instances.get(), name) == ERROR_SUCCESS;
            i += removed ? 0 : 1;
        }
    }
}

}  // namespace rig
