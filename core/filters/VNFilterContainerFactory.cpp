#include "filters/VNFilterContainerFactory.h"

#include <algorithm>

#include "filters/DShowCSCFilter.h"
#include "filters/FixFormat.h"
#include "filters/MediaSampleGrabber.h"
#include "filters/MediaSampleTransform.h"
#include "filters/OverlayBitmap.h"
#include "vnbase/api/IBasicVideoTransformFilter.h"
#include "vnbase/api/ObjectIds.h"
#include "vnbase/filter/DShowFilter.h"

using namespace vnbase;

namespace {

constexpr const wchar_t* kCSCFilterName = L"DShowCSCFilter";
constexpr const wchar_t* kYUVTransformName = L"YUVTransform";

template <class Filter>
IUnknown* createOwnFilter(const wchar_t* name, IUnknown* outer) {
    HRESULT hr = S_OK;
    const auto filter = queryInterface<IBaseFilter>(adopt(asUnknown(Filter::CreateInstance(nullptr, &hr))));
    return filter ? asUnknown(new (std::nothrow) CDShowFilter(filter, nullptr, name, outer)) : nullptr;
}

constexpr auto createOverlayBitmapFilter = createOwnFilter<COverlayBitmap>;
constexpr auto createFixFormatFilter = createOwnFilter<CFixFormat>;
constexpr auto createMediaSampleGrabberFilter = createOwnFilter<CMediaSampleGrabber>;
constexpr auto createMediaSampleTransformFilter = createOwnFilter<CMediaSampleTransform>;
constexpr auto createCSCFilter = createOwnFilter<CDShowCSCFilter>;

IUnknown* createYUVTransform(const wchar_t* name, IUnknown* outer) {
    return asUnknown(new CDShowFilter(CLSID_YUVTransform, kYUVTransformName, name, outer));
}

constexpr struct sRow {
    GUID category;
    GUID clsid;
    uint32_t score;
    IUnknown* (*create)(const wchar_t* name, IUnknown* outer);
    const wchar_t* name;
} kRows[] = {
    {CATEGORY_InProcessObject, CLSID_OverlayBitmap, 2, createOverlayBitmapFilter, L"Ovlip"},
    {CATEGORY_InProcessObject, CLSID_FixFormat, 2, createFixFormatFilter, L"FixFilter"},
    {CATEGORY_InProcessObject, CLSID_MediaSampleGrabber, 2, createMediaSampleGrabberFilter,
     L"MediaSampleGrabber"},
    {CATEGORY_InProcessObject, CLSID_MediaSampleTransform, 2, createMediaSampleTransformFilter,
     L"MediaSampleTransform"},
    {CATEGORY_ColourSpaceConverter, CLSID_DShowCSCFilter, 2, createCSCFilter, kCSCFilterName},
    {CATEGORY_InProcessObject, CLSID_YUVTransform, 1, createYUVTransform, L"RQT YUV"},
    {CATEGORY_ColourSpaceConverter, CLSID_YUVTransform, 1, createYUVTransform, L"RQT YUV"},
};

}  // namespace

// The score goes by the class alone, so some pairs score although create makes nothing for them.
uint32_t CVNFilterContainerFactory::canCreate(const GUID& category, const GUID& clsid) {
    if (category != CATEGORY_InProcessObject && category != CATEGORY_ColourSpaceConverter &&
        category != GUID_NULL) {
        return 0;
    }
    const auto row = std::ranges::find(kRows, clsid, &sRow::clsid);
    return row != std::end(kRows) ? row->score : 0;
}

IUnknown* CVNFilterContainerFactory::create(const GUID& category, const GUID& clsid, void* extra) {
    for (const sRow& row : kRows) {
        if (row.category == category && row.clsid == clsid) {
            return row.create(row.name, static_cast<IUnknown*>(extra));
        }
    }
    return nullptr;
}

bool CVNFilterContainerFactory::enumObjects(const GUID& category, const GUID& subCategory,
                                            IDShowFactoryEnumCB* callback) {
    if (!callback) {
        return true;
    }
    const bool knownSubCategory = subCategory == GUID_NULL || subCategory == CATEGORY_DShowFilterByCLSID ||
                                  subCategory == iidOf<IBasicVideoTransformFilter>();
    if (category != CATEGORY_ColourSpaceConverter || !knownSubCategory) {
        return true;
    }
    return report(callback, category, CLSID_DShowCSCFilter, kCSCFilterName) &&
           report(callback, category, CLSID_YUVTransform, kYUVTransformName);
}

IDShowFactoryImpl* createFilterContainerFactory() {
    return makeObject<CVNFilterContainerFactory>().detach();
}
