/*
 * Checks how the library's object factories score, list and make objects, and how they report
 * input they can't use. Requests go either to one factory taken from the module tree or to the
 * library-wide factory, and the results are compared with exact values, error texts and log
 * output. A raised error and a log entry are separate channels here, so a test may expect one,
 * both or neither. The expected texts include source line numbers of the library, so moving code
 * there changes what these tests must expect.
 */
#include "tests/support/LibraryTest.h"
#include "win32/MissingDeclarations.h"

using namespace vnbase;
using namespace rig;
using hvn_morvane::getMorvaneFactory;

namespace {

using Factory = CLibraryTest;

// A score of 1 only means that the factory doesn't rule the request out: six rows score 1 and
// still yield no object. The reverse must not happen, so each row with score 0 also expects
// nothing to be made.
TEST_F(Factory, ScoresAreLooserThanWhatIsMade) {
    auto* factory = static_cast<IDShowFactoryImpl*>(
        hvn_morvane::getMorvaneDLLRep_()->getInterface(iidOf<IDShowFactoryImpl>()));
    const GUID other = IID_IPin;
    const struct {
        GUID category, clsid;
        uint32_t score;
        // Empty when creation has to return null; otherwise the interface that the made object
        // must support.
        std::optional<IID> made;
    } cases[] = {
        {CLSID_VideoInputDeviceCategory, other, 1, {}},
        {CATEGORY_VideoRendererSinkType, other, 1, iidOf<IDShowVideoRenderer>()},
        {CATEGORY_SinkHelper, GUID_NULL, 1, {}},
        {CATEGORY_SinkHelper, other, 0, {}},
        {CATEGORY_InProcessObject, CLSID_DSGateCBFilter, 1, {}},
        {CATEGORY_InProcessObject, GUID_NULL, 0, {}},
        {CATEGORY_DShowFilterByCLSID, CLSID_NullRenderer, 1, iidOf<IDShowFilter>()},
        {CATEGORY_DShowFilterByCLSID, GUID_NULL, 1, {}},
        {CATEGORY_DeviceHelper, iidOf<IVideoControl>(), 1, {}},
        {CATEGORY_DeviceHelper, other, 0, {}},
        {other, GUID_NULL, 1, {}},
        {other, CLSID_DShowFilterGraph, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        EXPECT_EQ(factory->canCreateObject(nullptr, c.category, c.clsid), c.score);
        const auto object = create<IUnknown>(c.category, c.clsid);
        // Has to be an ASSERT: past this point an object implies that `made` has a value, so the
        // dereference below is valid.
        ASSERT_EQ(static_cast<bool>(object), c.made.has_value());
        EXPECT_TRUE(!object || adopt(queryByIid(*object, *c.made)));
    }
}

TEST_F(Factory, EnumerationFollowsTheSystemAndStopsWhenTold) {
    EXPECT_TRUE(listObjects(CLSID_VideoInputDeviceCategory).empty());
    const CCamera left(L"Left"), right(L"Right");
    EXPECT_EQ(listNames(CLSID_VideoInputDeviceCategory), (std::vector<std::wstring>{L"Left", L"Right"}));
    EXPECT_EQ(listNames(CATEGORY_FileWriterSinkType), std::vector<std::wstring>{L"AVI"});
    // A compressor's plain info belongs to no factory; the codec categories are the way to it.
    EXPECT_FALSE(adopt(listObjects(CLSID_VideoCompressorCategory).at(0)->create(nullptr)));

    // The incremented count is never below zero, so the first object already gets false. With two
    // cameras present, the walk must then return false after one call, not two.
    struct sFirstOnly final : CDelegating<CUnknown, IDShowFactoryEnumCB> {
        bool onObject(IDShowFactoryImpl*, IDShowFactoryObjectInfo*) override { return ++calls < 0; }
        int calls = 0;
    } callback;
    EXPECT_FALSE(getMorvaneFactory().enumObjects(CLSID_VideoInputDeviceCategory, GUID_NULL, &callback));
    EXPECT_EQ(callback.calls, 1);

    // The system's device enumerator class now yields no object, which has to surface as an error
    // and not as an empty list.
    const CServedClass broken(CLSID_SystemDeviceEnum, [](IUnknown*) { return nullptr; });
    EXPECT_EQ(
        raisedBy([] { listObjects(CLSID_VideoInputDeviceCategory); }),
        "0 MorvaneFactory:279 SystemDeviceEnumerator could not be retrieved Due to : Error: 0x80004005");
}

TEST_F(Factory, EachFactoryAndTheModuleWalksAnswerTrueForANullCallback) {
    const CCamera camera;
    IDShowModuleRep* const root = hvn_morvane::getMorvaneDLLRep_();
    struct sFactories final : CDelegating<CUnknown, IDShowModuleEnum> {
        bool onModule(IDShowModuleRep*) override { return true; }
        bool onInterface(REFIID, IUnknown* factory) override {
            // The cast holds because the walk below asks for this one interface id. The pointers
            // are kept without a reference of their own.
            found.push_back(static_cast<IDShowFactoryImpl*>(factory));
            return true;
        }
        std::vector<IDShowFactoryImpl*> found;
    } factories;
    ASSERT_TRUE(root->enumInterfaces(iidOf<IDShowFactoryImpl>(), &factories, nullptr));
    ASSERT_EQ(factories.found.size(), 3U);

    struct sCounter final : CDelegating<CUnknown, IDShowFactoryEnumCB> {
        // True for each object, so the walk is never cut short and a false result can't come from
        // the callback.
        bool onObject(IDShowFactoryImpl*, IDShowFactoryObjectInfo*) override { return ++calls > 0; }
        int calls = 0;
    };
    const GUID categories[] = {CLSID_VideoInputDeviceCategory,
                               CLSID_VideoCompressorCategory,
                               CATEGORY_FileWriterSinkType,
                               CATEGORY_VfWCodec,
                               CATEGORY_DShowCodec,
                               CATEGORY_ColourSpaceConverter};
    for (IDShowFactoryImpl* factory : factories.found) {
        sCounter counter;
        for (const GUID& category : categories) {
            SCOPED_TRACE(testing::PrintToString(category));
            // True is also required for a category in which this factory lists nothing.
            EXPECT_TRUE(factory->enumObjects(category, GUID_NULL, &counter));
            EXPECT_TRUE(factory->enumObjects(category, GUID_NULL, nullptr));
        }
        // Every factory lists something here, so each one met the null callback where it would have called
        // it.
        EXPECT_GT(counter.calls, 0);
    }
    EXPECT_TRUE(root->visitModules(nullptr, nullptr));
    EXPECT_TRUE(root->enumInterfaces(iidOf<IDShowFactoryImpl>(), nullptr, nullptr));
}

TEST_F(Factory, UnfitAdditionalObjectsAreLoggedAndRaised) {
    const auto filter = create(CATEGORY_DShowFilterByCLSID, CLSID_NullRenderer);
    const auto pin = inputOf(filter);
    const std::string crossbar =
        "obj_guid == __uuidof( IDShowCrossbar ), ppAddData[0] should support IDShowPin.";
    const std::string control = "obj_guid == __uuidof( IVideoControl ), ppAddData[0] should support "
                                "IDShowFilter,ppAddData[1] should support IDShowPin.";
    struct {
        GUID clsid;
        std::vector<IUnknown*> objects;
        // The line of the log entry; the error is raised two lines further on, so 205 in the log
        // goes with 207 in the error.
        int logLine;
        std::string text;
    } cases[] = {
        {iidOf<IDShowCrossbar>(), {}, 205, crossbar},
        {iidOf<IDShowCrossbar>(), {filter.get()}, 214, crossbar},
        {iidOf<IVideoControl>(), {filter.get(), nullptr}, 226, control},
        {iidOf<IVideoControl>(), {pin.get(), pin.get()}, 237, control},
        {iidOf<IVideoControl>(), {filter.get(), filter.get()}, 247, control},
    };
    // Not const, because data() of a const vector would give pointers to const elements.
    for (auto& c : cases) {
        EXPECT_EQ(raisedBy([&] {
                      getMorvaneFactory().getObjectItfAddData(nullptr, CATEGORY_DeviceHelper, c.clsid,
                                                              nullptr, c.objects.data(), c.objects.size());
                  }),
                  "0 MorvaneFactory:" + std::to_string(c.logLine + 2) + " " + c.text);
        // The exact match shows that each refusal logs one entry besides raising.
        EXPECT_EQ(takeLog(), framedEntry("MorvaneFactory", c.logLine, c.text));
    }
    // A missing callback raises as well, but leaves the log empty.
    EXPECT_EQ(raisedBy([] { createGate(nullptr); }),
              "0 MorvaneFactory:259 obj_guid == CLSID_DSGateCBFilter, ppAddData[0] should support "
              "IMediaSampleGrabberCB or IMediaTransformCB.");
    EXPECT_EQ(takeLog(), "");
}

TEST_F(Factory, UnknownTypeInformationIsNoted) {
    EXPECT_TRUE(adopt(getMorvaneFactory().getTypeInfo(Morvane::IID_IVCDRangeProperty)));
    EXPECT_EQ(getMorvaneFactory().getTypeInfo(IID_IPersist), nullptr);
    // The log is read once after both lookups, so this also shows that the successful one wrote
    // nothing.
    EXPECT_EQ(takeLog(), "CTypeLib::getTypeInfo_() : Type info for guid "
                         "\"{0000010C-0000-0000-C000-000000000046}\" in TypeLib not found.\n");
}

}  // namespace
