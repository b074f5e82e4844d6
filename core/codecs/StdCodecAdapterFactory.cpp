#include "codecs/StdCodecAdapterFactory.h"

#include "codecs/StdDShowCodecFilter.h"
#include "codecs/StdVfWCodecFilter.h"
#include "vnbase/api/ObjectIds.h"
#include "vnbase/factory/DShowFactoryObjectInfo.h"
#include "vnbase/factory/DeviceEnumeration.h"
#include "win32/Strings.h"

using namespace vnbase;
using namespace codec_adapter;

namespace {

constexpr const char* kSource = "stdcodecadapter_factory";
constexpr sEnumeratorSites kEnumeratorSites{{0, kSource, 41}, {0, kSource, 55}};

bool isCodecCategory(const GUID& category) {
    return category == CATEGORY_VfWCodec || category == CATEGORY_DShowCodec || category == CATEGORY_DMOCodec;
}

bool belongsTo(const GUID& category, IMoniker* compressor) {
    const auto info = makeObject<CDShowFactoryObjectInfo>(compressor, CLSID_VideoCompressorCategory, nullptr);
    const bool isDmo =
        win32_utils::adoptString(info->getDisplayName()).find(L"@device:dmo:") != std::wstring::npos;
    const bool isVfw = info->getCLSID() == CLSID_AVICo;
    if (category == CATEGORY_DShowCodec) {
        return !isDmo && !isVfw;
    }
    return category == CATEGORY_DMOCodec ? isDmo : isVfw;
}

}  // namespace

IDShowFactoryImpl* CStdCodecAdapterFactory::CreateInstance() {
    return makeObject<CStdCodecAdapterFactory>().detach();
}

// Above the library factory, which scores 1 for a compressor that names no class.
uint32_t CStdCodecAdapterFactory::canCreate(const GUID& category, const GUID&) {
    return isCodecCategory(category) ? 2 : 0;
}

IUnknown* CStdCodecAdapterFactory::createFromInfo(IDShowFactoryObjectInfo* info, void* extra) {
    if (!isCodecCategory(info->getCategory())) {
        return nullptr;
    }
    auto* const outer = static_cast<IUnknown*>(extra);
    return info->getCLSID() == CLSID_AVICo ? asUnknown(new CStdVfWCodecFilter(info, outer))
                                           : asUnknown(new CStdDShowCodecFilter(info, outer));
}

bool CStdCodecAdapterFactory::enumObjects(const GUID& category, const GUID&, IDShowFactoryEnumCB* callback) {
    if (!callback) {
        return true;
    }
    if (!isCodecCategory(category)) {
        return true;
    }
    return enumerateDeviceCategory(CLSID_VideoCompressorCategory, kEnumeratorSites, [&](IMoniker* moniker) {
        return !belongsTo(category, moniker) || report(callback, category, moniker);
    });
}
