#include "tests/support/LibraryTest.h"

using namespace vnbase;
using namespace rig;

namespace {

using FilterFactory = CLibraryTest;

// Ends an enumeration at its first object, and keeps the factory that reported it.
struct sFirstOnly final : CDelegating<CUnknown, IDShowFactoryEnumCB> {
    bool onObject(IDShowFactoryImpl* reporter, IDShowFactoryObjectInfo*) override {
        factory = reporter;
        ++calls;
        return false;
    }
    tComPtr<IDShowFactoryImpl> factory;
    int calls = 0;
};

std::wstring nameInGraph(const tFilter& filter) {
    const auto graph = createGraph();
    graph->attachFilter(filter.get());
    return win32_utils::adoptString(filter->getGraphName());
}

TEST_F(FilterFactory, EachFilterScoresUnderThreeCategoriesButIsMadeOnlyUnderItsOwn) {
    sFirstOnly first;
    EXPECT_FALSE(
        hvn_morvane::getMorvaneFactory().enumObjects(CATEGORY_ColourSpaceConverter, GUID_NULL, &first));
    ASSERT_EQ(first.calls, 1);
    IDShowFactoryImpl& factory = *first.factory;

    constexpr struct {
        GUID category;
        GUID clsid;
        const wchar_t* name;
    } kFilters[] = {
        {CATEGORY_InProcessObject, CLSID_OverlayBitmap, L"Ovlip"},
        {CATEGORY_InProcessObject, CLSID_FixFormat, L"FixFilter"},
        {CATEGORY_InProcessObject, CLSID_MediaSampleGrabber, L"MediaSampleGrabber"},
        {CATEGORY_InProcessObject, CLSID_MediaSampleTransform, L"MediaSampleTransform"},
        {CATEGORY_ColourSpaceConverter, CLSID_DShowCSCFilter, L"DShowCSCFilter"},
    };
    for (const auto& [home, clsid, name] : kFilters) {
        SCOPED_TRACE(name);
        for (const GUID& category : {CATEGORY_InProcessObject, CATEGORY_ColourSpaceConverter, GUID_NULL}) {
            EXPECT_EQ(factory.canCreateObject(nullptr, category, clsid), 2U);
            EXPECT_EQ(static_cast<bool>(create(category, clsid)), category == home);
        }
        EXPECT_EQ(factory.canCreateObject(nullptr, CATEGORY_DShowFilterByCLSID, clsid), 0U);
        EXPECT_EQ(nameInGraph(create(home, clsid)), name);
        EXPECT_EQ(create(home, clsid)->getClassID(), clsid);
    }
    EXPECT_EQ(factory.canCreateObject(nullptr, CATEGORY_InProcessObject, CLSID_YUVTransform), 1U);
    EXPECT_EQ(factory.canCreateObject(nullptr, CATEGORY_InProcessObject, CLSID_FilterGraph), 0U);
}

TEST_F(FilterFactory, OnlyTheConvertersAreListed) {
    const std::vector<std::wstring> converters = {L"DShowCSCFilter", L"YUVTransform"};
    for (const GUID& subCategory :
         {GUID_NULL, CATEGORY_DShowFilterByCLSID, iidOf<IBasicVideoTransformFilter>()}) {
        EXPECT_EQ(listNames(CATEGORY_ColourSpaceConverter, subCategory), converters);
    }
    EXPECT_TRUE(listNames(CATEGORY_ColourSpaceConverter, CATEGORY_InProcessObject).empty());
    EXPECT_TRUE(listNames(CATEGORY_InProcessObject).empty());
    EXPECT_TRUE(
        innerInterface<IBasicVideoTransformFilter>(openListed(CATEGORY_ColourSpaceConverter, converters[0])));
}

TEST_F(FilterFactory, TheYuvTransformIsWrappedWhenItIsInstalledAndRaisesWhenNot) {
    CCamera standIn;
    for (const GUID& category : {CATEGORY_InProcessObject, CATEGORY_ColourSpaceConverter}) {
        const std::string error = raisedBy([&] { create(category, CLSID_YUVTransform); });
        EXPECT_TRUE(contains(error, "10001 DShowFilter:60 "));
        EXPECT_TRUE(contains(error, "pName=\"YUVTransform\" pInstanceName=\"RQT YUV\""));

        const CServedClass served(CLSID_YUVTransform,
                                  [&](IUnknown*) { return standIn.createFilter().detach(); });
        EXPECT_EQ(nameInGraph(create(category, CLSID_YUVTransform)), L"RQT YUV");
    }
}

}  // namespace
