/*
 * Runs the library's wrappers for DirectShow filters, pins and listed devices against a simulated
 * camera. A test changes the camera's fields or makes one of its calls fail by name, then compares
 * return values, raised errors and log notes. Errors and notes are mostly compared as exact text,
 * numbers included, so a change to the wording or to those numbers breaks the tests. The log
 * gathers notes until takeLog() empties it, which is why some tests call it just to discard what
 * came before.
 */
#include "tests/support/LibraryTest.h"
#include "vnbase/factory/DShowFactoryObjectInfo.h"
#include "vnbase/filter/DShowFilter.h"
#include "win32/MissingDeclarations.h"
#include "win32/Variant.h"

using namespace vnbase;
using namespace rig;
using win32_utils::adoptString;

namespace {

class Wrappers : public CLibraryTest {
protected:
    // The camera in a plain wrapper, not as a capture device.
    tFilter wrapCamera() {
        // With no device listed, at() throws here instead of reading past the end of the list.
        const auto info = listObjects(CLSID_VideoInputDeviceCategory).at(0);
        // The same moniker is described again, this time with GUID_NULL as its category, so the
        // factory has nothing that tells it to build a capture device.
        const auto uncategorised =
            makeObject<CDShowFactoryObjectInfo>(adopt(info->getMoniker()).get(), GUID_NULL, nullptr);
        // The pointer from getInterface() is used without being adopted, while the object that
        // createObject() returns is adopted and so released once the query is done.
        auto* factory = static_cast<IDShowFactoryImpl*>(
            hvn_morvane::getMorvaneDLLRep_()->getInterface(iidOf<IDShowFactoryImpl>()));
        return queryInterface<IDShowFilter>(
            adopt(factory->createObject(uncategorised.get(), GUID_NULL, GUID_NULL, nullptr)));
    }

    CCamera camera;
};

// Notes what each call delivered, with 0 in place of missing capabilities or a missing type. It
// answers false on the second type, so a listing ends after two entries even though the camera has
// more formats.
struct sTypeLister final : CDelegating<CUnknown, IDShowPinMediaTypeCB> {
    bool onMediaType(IDShowPin*, int index, int capsSize, BYTE* caps, AM_MEDIA_TYPE* type) override {
        seen.emplace_back(index, caps ? capsSize : 0, type ? type->lSampleSize : 0);
        return seen.size() < 2;
    }
    std::vector<std::tuple<int, int, ULONG>> seen;
};

TEST_F(Wrappers, AnObjectInfoReadsItsMonikerAndCopesWithMissingProperties) {
    const auto listed = listObjects(CLSID_VideoInputDeviceCategory);
    ASSERT_EQ(listed.size(), 1U);
    EXPECT_TRUE(adoptString(listed[0]->getDisplayName()).starts_with(L"@device:sw:"));

    tComPtr<IPropertyBag> bag;
    adopt(listed[0]->getMoniker())->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.putVoid());
    CVariant garbage;
    garbage.vt = VT_BSTR;
    garbage.bstrVal = SysAllocString(L"{garbage");
    // The bag now holds a CLSID that is present but can't be parsed. That raises an error, whereas
    // a device that has gone, further down, yields GUID_NULL without one.
    bag->Write(L"CLSID", &garbage);
    EXPECT_TRUE(
        contains(raisedBy([&] { listed[0]->getCLSID(); }),
                 "0 DShowFactoryObjectInfo:152 Failed to retrieve the CLSID of a moniker object.Due to : "));

    // A device that has gone since it was listed.
    CListedFilter::purge();
    // The getters fall back to defaults for the vanished device; creating the filter has no such
    // fallback and raises.
    EXPECT_EQ(listed[0]->getCLSID(), GUID_NULL);
    EXPECT_EQ(adoptString(listed[0]->getFriendlyName()), L"<no name>");
    EXPECT_EQ(raisedBy([&] { adopt(listed[0]->create(nullptr)); }),
              "10001 DShowFilter:86 BindToObject( ..., IID_IBaseFilter, ... ) failed.\npName=\"\" "
              "pInstanceName=\"\"\n");

    // An item moniker with nothing to its left has no property bag to bind to. Here the getters
    // raise, because the bag itself can't be had, not just a property in it.
    tComPtr<IMoniker> bagless;
    CreateItemMoniker(L"!", L"item", bagless.put());
    const auto info = makeObject<CDShowFactoryObjectInfo>(bagless.get(), GUID_NULL, nullptr);
    EXPECT_TRUE(contains(raisedBy([&] { info->getFriendlyName(); }), "0 DShowFactoryObjectInfo:91 "));
    EXPECT_TRUE(contains(raisedBy([&] { info->getCLSID(); }), "0 DShowFactoryObjectInfo:135 "));
}

TEST_F(Wrappers, PinsAreCountedAndFoundByDirection) {
    // With this medium set the camera is expected to show one pin in each direction.
    camera.inputMedium = REGPINMEDIUM{};
    const auto filter = wrapCamera();
    EXPECT_EQ(std::pair(filter->getInputPinCount(), filter->getOutputPinCount()), std::pair(1U, 1U));
    EXPECT_EQ(adoptString(outputOf(filter)->getId()), L"Capture");
    EXPECT_EQ(adopt(outputOf(filter)->getFilter()), filter);

    // Pin numbers start at 0, so with one input pin number 1 is already past the end. A miss gives
    // null and a note in the log, not an error.
    EXPECT_EQ(filter->getInputPin_(1), nullptr);
    EXPECT_EQ(filter->getOutputPin_(2), nullptr);
    // Comparing the whole log, not searching in it, also shows that the successful calls above
    // left no notes.
    EXPECT_EQ(takeLog(),
              locatedNote("DShowFilter", 252,
                          "CDShowFilter::getInputPin_( unsigned int i ) const : pin #\"1\" not found.\n") +
                  locatedNote("DShowFilter", 268,
                              "CDShowFilter::getOutputPin_( unsigned int i ) const : pin \"2\"not found.\n"));

    // The count worked a moment ago and now raises, so the pins are enumerated again on each call
    // and not remembered from the first.
    camera.faults.fail("IBaseFilter::EnumPins");
    EXPECT_EQ(raisedBy([&] { filter->getInputPinCount(); }),
              "10000 DShowFilter:121 Could not enumerate pins on filter, because retrieving pin enumerator "
              "failed.Due to : Error: 0x80004005");
    // The same failed query is an error for getGraphName() but simply means "not in a graph" for
    // isInGraph().
    camera.faults.fail("IBaseFilter::QueryFilterInfo");
    EXPECT_EQ(raisedBy([&] { filter->getGraphName(); }),
              "10002 DShowFilter:325 FilterGraphName could not be retrieved.\n");
    EXPECT_FALSE(filter->isInGraph());
}

TEST_F(Wrappers, AFilterIsNamedByItsDeviceItsClassOrItsKeyAndKeepsWhatTheGraphMadeOfThat) {
    const CLSID unlisted = guid("{6D5A9999-3C41-4E7B-8F20-9B1E7C44A2D0}");
    // Nothing serves this class yet, so building the filter has to fail. The same CLSID works once
    // served is in place below.
    EXPECT_EQ(raisedBy([&] { create(CATEGORY_DShowFilterByCLSID, unlisted); }),
              "10001 DShowFilter:60 Filter could not be built from CLSID.\n"
              "CLSID=\"{6D5A9999-3C41-4E7B-8F20-9B1E7C44A2D0}\" pName=\"\" pInstanceName=\"\"\n");

    // detach() gives the reference to whoever asked for the object. served has to stay in scope
    // until the last filter of this class has been created.
    const CServedClass served(unlisted, [&](IUnknown*) { return camera.createFilter().detach(); });
    // One graph takes all four filters, because the second camera is meant to collide with the
    // name of the first.
    const auto graph = createGraph();
    const auto nameInGraph = [&](const tFilter& filter) {
        graph->attachFilter(filter.get());
        return adoptString(filter->getGraphName());
    };
    EXPECT_EQ(nameInGraph(wrapCamera()), L"Rig Camera");
    // Names are unique within a graph, so the second camera gets another one, and the wrapper has
    // to report that and not the name it asked for.
    EXPECT_NE(nameInGraph(wrapCamera()), L"Rig Camera");
    EXPECT_EQ(nameInGraph(create(CATEGORY_DShowFilterByCLSID, CLSID_NullRenderer)), L"Null Renderer");
    // The served class has no listed name, so the text of its key is used instead.
    EXPECT_TRUE(nameInGraph(create(CATEGORY_DShowFilterByCLSID, unlisted)).starts_with(L"CLSID\\{6D5A"));
}

// A name holds at most 127 units, and the cut never parts the two halves of a character.
TEST_F(Wrappers, TheLibrarysOwnFiltersCutTheirNamesBetweenWholeCharacters) {
    // One character outside the basic plane, which takes two wchar_t units: a high half and then a
    // low half.
    const std::wstring pair = L"\xD83D\xDE00";
    const auto name = [&](size_t before, const std::wstring& middle, size_t after = 0) {
        return std::wstring(before, L'a') + middle + std::wstring(after, L'b');
    };
    // length is what should be left of name, and last is its final unit. For 126 letters, the pair
    // and 20 more, 148 units in all, a cut at 127 would keep the high half at index 126, so the
    // name ends one unit earlier. FILTER_INFO has room for 128 units, the last of them for the
    // terminator.
    const struct {
        std::wstring name;
        size_t length;
        wchar_t last;
    } cases[] = {
        {name(125, pair), 127, L'\xDE00'},  // fits exactly
        {name(126, pair), 126, L'a'},       // the pair at 126-127 would be parted
        {name(126, pair, 20), 126, L'a'},
        {name(125, pair, 20), 127, L'\xDE00'},   // the pair at 125-126 is whole
        {name(126, L"\xD83D"), 127, L'\xD83D'},  // fits, however broken it is
        {name(200, L""), 127, L'a'},
        {name(1, pair), 3, L'\xDE00'},
    };
    for (const auto& [full, length, last] : cases) {
        SCOPED_TRACE(full.size());
        const auto graph = createGraph();
        const auto filter = create(CATEGORY_InProcessObject, CLSID_FixFormat);
        ASSERT_EQ(graph->addFilter(innerInterface<IBaseFilter>(filter).get(), full.c_str()), S_OK);
        const std::wstring inGraph = adoptString(filter->getGraphName());
        EXPECT_EQ(inGraph, full.substr(0, length));
        EXPECT_EQ(inGraph.back(), last);

        // Empties the log, so that what is taken next is the dump alone.
        takeLog();
        graph->dumpToLog();
        const std::string dump = takeLog();
        EXPECT_TRUE(contains(dump, "<Filter id=\"" + win32_utils::wstringToUtf8(inGraph) + "\""));
        // A high half on its own has no valid UTF-8 form, so the one case that ends in it is let
        // off. A name that ends in a low half holds the whole pair and is checked.
        if (!IS_HIGH_SURROGATE(last)) {
            EXPECT_FALSE(contains(dump, "\xEF\xBF\xBD")) << "a replacement character";
        }
    }
}

// As a plug-in that wraps what a factory query gave it might.
TEST_F(Wrappers, AWrapperOfNoFilterIsRefused) {
    // The two names given to the constructor have to turn up in the message.
    EXPECT_EQ(raisedBy([] { makeObject<CDShowFilter>(tComPtr<IBaseFilter>(), L"Grabber", L"Mine"); }),
              "10001 DShowFilter:47 Filter could not be built from a null filter.\npName=\"Grabber\" "
              "pInstanceName=\"Mine\"\n");
}

TEST_F(Wrappers, AWrapperOffersOnlyThePersistenceOfItsFilterAndCanBeAggregated) {
    // Declared before inner so that it is destroyed after it: in COM an aggregated object holds
    // its outer object without counting a reference.
    const auto outer = makeObject<CIdleGrabberClient>();
    const auto inner = adopt(hvn_morvane::getMorvaneFactory().getObjectItf(
        nullptr, CATEGORY_DShowFilterByCLSID, CLSID_NullRenderer, outer->GetOwner()));
    // The query starts at an interface of the wrapper and finds one of the outer object, which
    // shows that the wrapper delegates to its owner.
    EXPECT_TRUE(queryInterface<IMediaSampleGrabberCB>(queryInterface<IDShowFilter>(inner)));
    EXPECT_FALSE(queryInterface<IPersistStream>(inner));
    EXPECT_FALSE(queryInterface<ISpecifyPropertyPages>(inner));
    CLSID clsid{};
    // The class ID is that of the wrapped renderer, not of the wrapper.
    EXPECT_EQ(queryInterface<IPersist>(inner)->GetClassID(&clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_NullRenderer);
}

TEST_F(Wrappers, MediaTypesComeFromTheCapabilitiesOrElseFromThePin) {
    using tSeen = decltype(sTypeLister::seen);
    constexpr int kCaps = sizeof(VIDEO_STREAM_CONFIG_CAPS);
    // The camera is opened afresh for each listing, so changes to its fields take effect. expected
    // is the answer of enumMediaTypes(), which is true even though the lister breaks off at the
    // second type.
    const auto list = [&](bool expected = true) {
        sTypeLister lister;
        EXPECT_EQ(outputOf(openCamera())->enumMediaTypes(&lister), expected);
        return lister.seen;
    };
    EXPECT_EQ(list(), (tSeen{{0, kCaps, 9216}, {1, kCaps, 12288}}));
    camera.faults.fail("IAMStreamConfig::GetStreamCaps");
    // Entries are still delivered with their capabilities, but a sample size of 0 is noted because
    // the types couldn't be read.
    EXPECT_EQ(list(), (tSeen{{0, kCaps, 0}, {1, kCaps, 0}}));
    camera.faults.fail("IAMStreamConfig::GetNumberOfCapabilities");
    EXPECT_EQ(list(false), tSeen{});
    camera.hasStreamConfig = false;
    // Without stream configuration the types come from the pin, with index -1 and no capabilities.
    // The faults set above are still in force but no longer matter.
    EXPECT_EQ(list(), (tSeen{{-1, 0, 9216}, {-1, 0, 12288}}));
}

TEST_F(Wrappers, ListingTypesForNoCallbackAnswersTrueAndKeepsTheFormat) {
    for (const bool configurable : {true, false}) {
        camera.hasStreamConfig = configurable;
        // Both ways of wrapping the camera have to behave alike, as a capture device and as a
        // plain filter.
        for (const auto& filter : {openCamera(), wrapCamera()}) {
            const auto output = outputOf(filter);
            ASSERT_TRUE(output->setMediaType_(camera.formats[2]));
            EXPECT_TRUE(output->enumMediaTypes(nullptr));
            if (configurable) {
                tMediaTypePtr type;
                // The format is read back where the pin can be configured, to show that a listing
                // without a callback leaves it as it was set.
                ASSERT_TRUE(output->getMediaType(type.put()));
                EXPECT_TRUE(camera.formats[2] == *type.get());
            }
        }
    }
}

TEST_F(Wrappers, ATypeIsSetOnACapturePinAndRememberedByAnyOther) {
    for (const bool configurable : {true, false}) {
        camera.hasStreamConfig = configurable;
        const auto source = wrapCamera();
        const auto renderer = create(CATEGORY_DShowFilterByCLSID, CLSID_NullRenderer);
        const auto output = outputOf(source);
        const auto input = inputOf(renderer);
        EXPECT_EQ(raisedBy([&] { output->connect(input.get()); }),
                  "70004 DShowFilter:400 Failed to connect the pins, because the filter is not in a graph.");
        // Starts out non-null, so that the check below can tell whether a failed call clears it.
        AM_MEDIA_TYPE* none = &camera.formats[0];
        EXPECT_FALSE(input->getMediaType(&none));
        EXPECT_EQ(none, nullptr);

        const auto graph = createGraph();
        graph->attachFilter(source.get());
        graph->attachFilter(renderer.get());
        // With stream configuration the type is set on the camera's own pin. Without it the
        // renderer's input remembers the type, and the connection has to come out with formats[2]
        // either way.
        EXPECT_TRUE((configurable ? output : input)->setMediaType_(camera.formats[2]));
        // Called on the input here and on the output above, since connect() takes the two ends in
        // either order.
        ASSERT_TRUE(input->connect(output.get()));
        tMediaTypePtr type;
        ASSERT_TRUE(input->getMediaType(type.put()));
        EXPECT_TRUE(camera.formats[2] == *type.get());
        // getConnectedPin() and getFilter() both hand over a reference, so each result is adopted.
        EXPECT_EQ(adoptString(adopt(adopt(input->getConnectedPin())->getFilter())->getGraphName()),
                  L"Rig Camera");

        // Disconnecting one end frees both. The second call, on the output, therefore finds no
        // connection and just leaves a note.
        input->disconnect();
        takeLog();
        output->disconnect();
        EXPECT_EQ(takeLog(),
                  locatedNote("IDShowFilter", 606, "disconnect( IDShowPin* pPin ) : Pin is not connected\n"));
    }
}

TEST_F(Wrappers, PinCommandsReachTheDeviceAndEachFailureHasItsOwnLine) {
    const auto pin = outputOf(openCamera());
    AM_STREAM_INFO info{};
    pin->startAt(5, 1);
    pin->stopAtSendExtra(9, true, 2);
    pin->getStreamInfo(&info);
    // Both wait, and a start that waits while the camera is stopped holds the stream back.
    EXPECT_EQ(std::tuple(info.tStart, info.tStop, info.dwStartCookie, info.dwStopCookie, info.dwFlags),
              std::tuple(5, 9, 1U, 2U,
                         DWORD{AM_STREAM_INFO_START_DEFINED | AM_STREAM_INFO_STOP_DEFINED |
                               AM_STREAM_INFO_DISCARDING | AM_STREAM_INFO_STOP_SEND_EXTRA}));
    EXPECT_EQ(pin->getCategory(), PIN_CATEGORY_CAPTURE);

    const CMediaType foreign = videoType(MEDIASUBTYPE_YUY2, 2, 2);
    // For the same foreign type applyMediaType() answers false, while setMediaType_() in the table
    // below raises 20005.
    EXPECT_FALSE(pin->applyMediaType(foreign));
    // Set after the successful calls above. A fault outlasts a single call: the one on StopAt
    // serves both stopAt() and stopAtSendExtra() below.
    for (const char* call : {"IAMStreamControl::StartAt", "IAMStreamControl::StopAt",
                             "IAMStreamControl::GetInfo", "IKsPropertySet::Get"}) {
        camera.faults.fail(call);
    }
    // The renderer's pin lacks the control interfaces altogether, so the table can tell "no
    // interface" from "the interface is there but the call failed", which is what pin stands for.
    const auto bare = inputOf(create(CATEGORY_DShowFilterByCLSID, CLSID_NullRenderer));
    const std::string noControl =
        " Pin state cannot be altered, because the pin does not have IAMStreamControl.";
    const std::string failed = " StreamCommand on pin failed.Due to : Error: 0x80004005";
    const std::pair<std::function<void()>, std::string> cases[] = {
        {[&] { bare->startAt(0, 0); }, "20003 DShowPin:194" + noControl},
        {[&] { pin->startAt(0, 0); }, "20004 DShowPin:202" + failed},
        {[&] { bare->stopAt(0, 0); }, "20003 DShowPin:211" + noControl},
        {[&] { pin->stopAt(0, 0); }, "20004 DShowPin:219" + failed},
        {[&] { bare->stopAtSendExtra(0, true, 0); }, "20003 DShowPin:228" + noControl},
        {[&] { pin->stopAtSendExtra(0, true, 0); }, "20004 DShowPin:236" + failed},
        {[&] { bare->getStreamInfo(&info); }, "20003 DShowPin:245" + noControl},
        {[&] { pin->getStreamInfo(&info); }, "20004 DShowPin:253" + failed},
        {[&] { bare->getCategory(); }, "20002 DShowPin:160 Failed to retrieve pin category, because the pin "
                                       "has no IKsPropertySet interface."},
        {[&] { pin->getCategory(); },
         "20002 DShowPin:173 Failed to retrieve pin category, because the pin has no category."},
        {[&] { pin->getConnectedPin(); },
         "20001 DShowPin:63 Pin failed to retrieve connected pin, because no connection existed."},
        {[&] { pin->setMediaType_(foreign); },
         "20005 DShowPin:360 setMediaType_ on pin failed.Due to : \"Error: 0x80040200"},
    };
    for (const auto& [call, error] : cases) {
        EXPECT_EQ(raisedBy(call), error);
    }
}

}  // namespace
