/*
 * Checks the property items that the library builds for a camera: which ones appear, how their
 * ranges, switches and paths behave, and what becomes of errors from the device. The tests work on
 * both sides at once, calling the COM interfaces of items, elements and properties and reading or
 * changing the simulated camera's settings directly. Faults by name and per-property results stand
 * for a failing device. Much of what is tested depends on when the library reads the device again
 * and when it answers from what it remembers, so the order of steps within a test matters.
 */
#include <climits>

#include "tests/vnbase/property/PropertyTest.h"

using namespace Morvane;
using namespace vnbase;
using win32_utils::concat;

namespace {

using CameraItems = CLibraryTest;
using sProperty = rig::CCameraSettings::sProperty;

constexpr LONG kAuto = rig::CCameraSettings::kAuto;
constexpr LONG kManual = rig::CCameraSettings::kManual;
// A code distinct from E_FAIL, so a device result passed through unchanged can be told from an
// error of the library's own.
constexpr HRESULT kDeviceError = VFW_E_WRONG_STATE;
// Neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so an output that a failed call has left alone
// can be recognised.
constexpr VARIANT_BOOL kUntouched = 77;

tTexts elementNames(const tItems& items, const GUID& id) {
    return namesIn<IVCDPropertyElement>(ask(findItem(items, id), &IVCDPropertyItem::get_Elements));
}

// Minimum, maximum, step and default, in the same order as the first four fields of sProperty in
// the tests below.
std::vector<long> rangeOf(const tComPtr<IVCDRangeProperty>& range) {
    return {ask(range, &IVCDRangeProperty::get_RangeMin), ask(range, &IVCDRangeProperty::get_RangeMax),
            ask(range, &IVCDRangeProperty::get_Delta), ask(range, &IVCDRangeProperty::get_Default)};
}

TEST_F(CameraItems, FullCameraHasTwentyItemsInOrderAndInCategories) {
    sFullCamera rig;
    const tItems items = rig.open();

    EXPECT_EQ(ask(items, &IVCDPropertyItems::get_Count), 20);
    EXPECT_EQ(namesIn<IVCDPropertyItem>(items), (tTexts{L"Brightness",
                                                        L"Contrast",
                                                        L"Hue",
                                                        L"Saturation",
                                                        L"Sharpness",
                                                        L"Gamma",
                                                        L"Color Enable",
                                                        L"White Balance",
                                                        L"Backlight Compensation",
                                                        L"Gain",
                                                        L"Pan",
                                                        L"Tilt",
                                                        L"Roll",
                                                        L"Zoom",
                                                        L"Exposure",
                                                        L"Iris",
                                                        L"Focus",
                                                        L"Trigger",
                                                        L"VCR Compatibility",
                                                        L"Signal Detected"}));
    // The categories are expected in alphabetical order, while the items inside each one keep the
    // order of the list above.
    EXPECT_EQ(categoriesOf(items), (tTexts{L"Color: Hue, Saturation, Color Enable, White Balance",
                                           L"Device: Trigger, VCR Compatibility, Signal Detected",
                                           L"Exposure: Brightness, Contrast, Gain, Exposure",
                                           L"Image: Sharpness, Gamma, Backlight Compensation",
                                           L"Lens: Zoom, Iris, Focus", L"Pan/Tilt: Pan, Tilt, Roll"}));

    // The IDs count up with the property numbers.
    const auto expectWired = [&](GUID id, std::span<sProperty> properties) {
        for (const sProperty& property : properties) {
            // minimum + 1 is written through the interface and then looked for in the device's own
            // field, which would expose two items wired to each other's property.
            EXPECT_EQ(find(items, id)->put_Value(property.minimum + 1), S_OK);
            EXPECT_EQ(property.value, property.minimum + 1);
            ++id.Data1;
        }
    };
    expectWired(guid("{284C0E06-010B-45BF-8291-09D90A459B28}"), rig.settings.procAmp);
    expectWired(guid("{90D5702A-E43B-4366-AAEB-7A7A10B448B4}"), rig.settings.cameraControl);
}

TEST_F(CameraItems, BareCameraHasNone) {
    rig::CCamera camera;
    const tItems items = itemsOf(rig::openCamera());

    EXPECT_EQ(ask(items, &IVCDPropertyItems::get_Count), 0);
    EXPECT_EQ(categoriesOf(items), tTexts{});
    // With nothing to update the answer is S_FALSE, which is still a success code.
    EXPECT_EQ(items->Update(), S_FALSE);
    EXPECT_EQ(ask(items, &IVCDPropertyItems::Save), L"<vcdpropertyitems>\n</vcdpropertyitems>\n");
}

TEST_F(CameraItems, WhatFailsItsProbeIsLeftOut) {
    sFullCamera rig;
    // This one fault removes all ten items from Brightness to Gain, since they share the
    // interface.
    rig.camera.faults.fail("IAMVideoProcAmp::Get");
    // S_FALSE is a success code, yet as the result of the probe it is enough to leave Tilt out.
    rig.settings.cameraControl[CameraControl_Tilt].getResult = S_FALSE;
    rig.settings.cameraControl[CameraControl_Iris].getResult = E_PROP_ID_UNSUPPORTED;
    // The camera still has a video control, but its capabilities don't include the external
    // trigger, so there is no Trigger item.
    rig.control.caps = VideoControlFlag_FlipVertical;
    rig.camera.faults.fail("IAMAnalogVideoDecoder::get_VCRHorizontalLocking");

    // Of twenty items, ten go with the processing amplifier and one each with Tilt, Iris, Trigger
    // and VCR Compatibility, which leaves six.
    EXPECT_EQ(categoriesOf(rig.open()), (tTexts{L"Device: Signal Detected", L"Exposure: Exposure",
                                                L"Lens: Zoom, Focus", L"Pan/Tilt: Pan, Roll"}));
}

TEST_F(CameraItems, RangesAreNormalisedAndCapabilitiesChooseTheElements) {
    // reported holds minimum, maximum, step, default and capabilities. In the first case the ends
    // 10 and -10 are swapped, step 0 becomes 1, and default 50 lies outside and becomes the
    // minimum, -10. A step of 250 over a span of 100 also becomes 1, while 100 and -5 are kept.
    // LONG_MIN has no positive counterpart in a LONG, and the span from LONG_MIN to LONG_MAX
    // doesn't fit in one, so both would trip careless arithmetic.
    const struct {
        sProperty reported;
        std::vector<long> range;
        tTexts elements;
    } cases[] = {
        {{10, -10, 0, 50, 0}, {-10, 10, 1, -10}, {L"Value"}},
        {{0, 100, 250, -1, kManual}, {0, 100, 1, 0}, {L"Value"}},
        {{0, 100, 100, 100, kAuto | kManual}, {0, 100, 100, 100}, {L"Value", L"Auto"}},
        {{0, 100, -5, 3}, {0, 100, -5, 3}, {L"Value"}},
        {{0, 100, LONG_MIN, 3}, {0, 100, 1, 3}, {L"Value"}},
        {{LONG_MIN, LONG_MAX, 2, 0}, {LONG_MIN, LONG_MAX, 2, 0}, {L"Value"}},
        {{0, 100, 1, 0, kAuto}, {}, {L"Auto"}},
    };
    sFullCamera rig;
    for (const auto& [reported, range, elements] : cases) {
        rig.settings.procAmp[VideoProcAmp_Hue] = reported;
        // Opened again for each case, so that the items are built from the range just stored.
        const tItems items = rig.open();
        EXPECT_EQ(elementNames(items, kItemHue), elements);
        const auto value = find(items, kItemHue);
        // With automatic mode alone there is no Value element, and the missing property counts as
        // an empty range.
        EXPECT_EQ(value ? rangeOf(value) : std::vector<long>{}, range);
    }
}

TEST_F(CameraItems, RangeIsReadAgainWhileUnreadAndOnUpdate) {
    sFullCamera rig;
    rig.camera.faults.fail("IAMVideoProcAmp::GetRange");
    const tItems items = rig.open();
    // The item exists, because its probe succeeded, but without a range it has no elements yet.
    EXPECT_EQ(elementNames(items, kItemHue), tTexts{});

    // S_OK as the result lifts the fault. The items aren't opened again, so the elements found
    // next come from a later attempt to read the range.
    rig.camera.faults.fail("IAMVideoProcAmp::GetRange", S_OK);
    rig.settings.procAmp[VideoProcAmp_Gain].getResult = E_FAIL;
    // The range of Gain can be read by now but its current value can't, and just the Auto element
    // appears.
    EXPECT_EQ(elementNames(items, kItemGain), tTexts{L"Auto"});

    const auto contrast = find(items, kItemContrast);
    rig.settings.procAmp[VideoProcAmp_Contrast] = {1, 9, 2, 5};
    rig.camera.faults.fail("IAMVideoProcAmp::GetRange", kDeviceError);
    // A failed update reports the device's error and leaves the old range whole, not half
    // replaced.
    EXPECT_EQ(contrast->Update(), kDeviceError);
    EXPECT_EQ(rangeOf(contrast), (std::vector<long>{0, 100, 1, 50}));

    rig.camera.faults.fail("IAMVideoProcAmp::GetRange", S_OK);
    // Updating the whole collection reaches the property object that was handed out earlier.
    EXPECT_EQ(items->Update(), S_OK);
    EXPECT_EQ(rangeOf(contrast), (std::vector<long>{1, 9, 2, 5}));
}

TEST_F(CameraItems, AutomaticModeHidesTheValueUntilOneIsSet) {
    sFullCamera rig;
    sProperty& focus = rig.settings.cameraControl[CameraControl_Focus];
    const tItems items = rig.open();
    const auto value = find(items, kItemFocus);
    const auto automatic = find<IVCDSwitchProperty>(items, kItemFocus, L"Auto");

    // 1 isn't VARIANT_TRUE, but any non-zero value has to switch on, and the getter answers with a
    // proper VARIANT_TRUE.
    EXPECT_EQ(automatic->put_Switch(1), S_OK);
    EXPECT_EQ(focus.flags, kAuto);
    EXPECT_EQ(ask(automatic, &IVCDSwitchProperty::get_Switch), VARIANT_TRUE);
    EXPECT_EQ(ask(value, &IVCDRangeProperty::get_Available), VARIANT_FALSE);

    // The device moves the value by itself in automatic mode. Going back to manual has to keep the
    // 85 it arrived at and not restore an older value.
    focus.value = 85;
    EXPECT_EQ(ask(value, &IVCDRangeProperty::get_Value), 85);
    EXPECT_EQ(automatic->put_Switch(VARIANT_FALSE), S_OK);
    EXPECT_EQ(std::pair(focus.value, focus.flags), std::pair(85L, kManual));

    // The device is put back into automatic mode behind the library's back; setting a value has to
    // lead to manual mode all the same.
    focus.flags = kAuto;
    EXPECT_EQ(value->put_Value(20), S_OK);
    EXPECT_EQ(std::pair(focus.value, focus.flags), std::pair(20L, kManual));
    EXPECT_EQ(ask(value, &IVCDRangeProperty::get_Available), VARIANT_TRUE);
}

TEST_F(CameraItems, ResultsOfTheDeviceComeBackUnchanged) {
    sFullCamera rig;
    sProperty& gain = rig.settings.procAmp[VideoProcAmp_Gain];
    const tItems items = rig.open();
    const auto value = find(items, kItemGain);
    const auto automatic = find<IVCDSwitchProperty>(items, kItemGain, L"Auto");
    long number = 0;
    VARIANT_BOOL flag = kUntouched;

    gain.getResult = kDeviceError;
    EXPECT_EQ(value->get_Value(&number), kDeviceError);
    // Here get_Value() fills in its output although it fails, unlike the two flag getters below,
    // which leave theirs alone.
    EXPECT_EQ(number, 16) << "the last known value";
    EXPECT_EQ(value->get_Available(&flag), kDeviceError);
    EXPECT_EQ(automatic->get_Switch(&flag), kDeviceError);
    EXPECT_EQ(flag, kUntouched);
    EXPECT_EQ(value->put_Value(1), kDeviceError);
    // put_Value() reads the device first and gives up when that fails, so Set isn't reached.
    EXPECT_EQ(rig.camera.faults.count("IAMVideoProcAmp::Set"), 0U);

    // S_FALSE is handed back as it is, but as a success code it comes with a valid flag.
    gain.getResult = S_FALSE;
    EXPECT_EQ(automatic->get_Switch(&flag), S_FALSE);
    EXPECT_EQ(flag, VARIANT_FALSE);

    rig.camera.faults.fail("IAMVideoProcAmp::Set", kDeviceError);
    EXPECT_EQ(value->put_Value(1), kDeviceError);
    EXPECT_EQ(automatic->put_Switch(VARIANT_TRUE), kDeviceError);
}

// What the device refuses is neither kept nor handed on, in either interface; any success code counts as
// taken.
TEST_F(CameraItems, ARefusedValueIsNeitherKeptNorHandedOnLater) {
    sFullCamera rig;
    const tItems items = rig.open();
    const struct {
        // property refers to the device's own record, so the loop can change the results it gives
        // even though the table is const.
        GUID item;
        sProperty& property;  // manual, with a range that ends below 999
    } cases[] = {
        {kItemGain, rig.settings.procAmp[VideoProcAmp_Gain]},
        {kItemFocus, rig.settings.cameraControl[CameraControl_Focus]},
    };
    for (const auto& [item, property] : cases) {
        SCOPED_TRACE(win32_utils::wstringToUtf8(ask(findItem(items, item), &IVCDPropertyItem::get_Name)));
        // Taken before the first write, as the value that has to survive the refused one.
        const LONG start = property.value;
        const auto value = find(items, item);
        const auto automatic = find<IVCDSwitchProperty>(items, item, L"Auto");
        const auto expectDevice = [&](LONG flags) {
            EXPECT_EQ(std::pair(property.value, property.flags), std::pair(start, flags));
        };

        // Nothing in between reads the device again.
        EXPECT_EQ(value->put_Value(999), E_INVALIDARG);
        // The device takes value and flags together, so switching the mode also sends a value. Had
        // the refused 999 been kept, it would go out with this call, which is why expectDevice
        // compares both.
        EXPECT_EQ(automatic->put_Switch(VARIANT_FALSE), S_OK);
        expectDevice(kManual);
        EXPECT_EQ(automatic->put_Switch(VARIANT_TRUE), S_OK);
        expectDevice(kAuto);
        EXPECT_EQ(automatic->put_Switch(VARIANT_FALSE), S_OK);
        expectDevice(kManual);
        EXPECT_EQ(ask(value, &IVCDRangeProperty::get_Value), start);

        // While the device can't be read, the value answered is the last one that it took.
        property.setResult = S_FALSE;
        // S_FALSE counts as taken, so start + 5 becomes the value to remember. The 999 that
        // follows is refused and must not replace it.
        EXPECT_EQ(value->put_Value(start + 5), S_FALSE);
        property.setResult = S_OK;
        EXPECT_EQ(value->put_Value(999), E_INVALIDARG);
        // Failing reads make the getter answer from memory, which brings the remembered value into
        // view.
        property.getResult = kDeviceError;
        long number = 0;
        EXPECT_EQ(value->get_Value(&number), kDeviceError);
        EXPECT_EQ(number, start + 5);
        property.getResult = S_OK;
    }
}

TEST_F(CameraItems, TriggerIsASwitchAndARangeAndAvailableOnlyWhileStopped) {
    sFullCamera rig;
    const rig::tFilter device = rig::openCamera();
    const tItems items = itemsOf(device);
    const auto enable = find<IVCDSwitchProperty>(items, kItemTrigger, L"Enable");
    // Asks the same Enable element for a second interface, which presents the switch as a range
    // from 0 to 1.
    const auto asRange = find(items, kItemTrigger, concat(L"Enable:", IID_IVCDRangeProperty));

    EXPECT_EQ(rangeOf(asRange), (std::vector<long>{0, 1, 1, 0}));
    // 5 lies above the maximum of 1 but isn't refused: it switches the trigger on, and the value
    // reads back as 1.
    EXPECT_EQ(asRange->put_Value(5), S_OK);
    EXPECT_EQ(rig.control.mode, VideoControlFlag_ExternalTriggerEnable);
    EXPECT_EQ(ask(asRange, &IVCDRangeProperty::get_Value), 1);
    EXPECT_EQ(enable->put_Switch(VARIANT_FALSE), S_OK);
    EXPECT_EQ(rig.control.mode, 0);

    const auto graph = rig::createGraph();
    const auto client = makeObject<rig::CIdleGrabberClient>();
    // The camera needs a complete line to a sink before the graph can be started and the trigger
    // tried while it runs.
    ASSERT_TRUE(rig::buildLine(*graph, {device, rig::createGrabberSink(client.get())}));
    graph->start();
    EXPECT_EQ(ask(asRange, &IVCDRangeProperty::get_Available), VARIANT_FALSE);
    graph->stop();
    EXPECT_EQ(ask(asRange, &IVCDRangeProperty::get_Available), VARIANT_TRUE);

    // If the state can't be found out, the trigger counts as unavailable, as if the camera were
    // running.
    rig.camera.faults.fail("IBaseFilter::GetState");
    EXPECT_EQ(ask(enable, &IVCDSwitchProperty::get_Available), VARIANT_FALSE);
    rig.camera.faults.fail("IAMVideoControl::GetMode", kDeviceError);
    VARIANT_BOOL flag = kUntouched;
    // The trigger answers E_FAIL and not the device's own code, unlike the items of the other two
    // interfaces.
    EXPECT_EQ(enable->get_Switch(&flag), E_FAIL);
    EXPECT_EQ(flag, kUntouched);
    EXPECT_EQ(enable->put_Switch(VARIANT_TRUE), E_FAIL);
}

TEST_F(CameraItems, DecoderItemsFollowTheDecoder) {
    sFullCamera rig;
    const tItems items = rig.open();
    const auto vcr = find<IVCDSwitchProperty>(items, kItemVCRCompatibility, L"Enable");
    const auto signal = find<IVCDSwitchProperty>(items, kItemSignalDetected, L"Signal");

    EXPECT_EQ(vcr->put_Switch(VARIANT_TRUE), S_OK);
    EXPECT_EQ(rig.settings.vcrLocking, 1);
    rig.camera.faults.fail("IAMAnalogVideoDecoder::put_VCRHorizontalLocking", kDeviceError);
    EXPECT_EQ(vcr->put_Switch(VARIANT_FALSE), kDeviceError);

    EXPECT_EQ(ask(signal, &IVCDSwitchProperty::get_ReadOnly), VARIANT_TRUE);
    // A read-only switch refuses writing with E_NOTIMPL and doesn't quietly ignore it.
    EXPECT_EQ(signal->put_Switch(VARIANT_FALSE), E_NOTIMPL);
    EXPECT_EQ(ask(signal, &IVCDSwitchProperty::get_Switch), VARIANT_TRUE);
    // Changed in the device without an update, so the getter has to ask again.
    rig.settings.signalLocked = 0;
    EXPECT_EQ(ask(signal, &IVCDSwitchProperty::get_Switch), VARIANT_FALSE);
    // In contrast to the trigger, this switch offers no range.
    EXPECT_FALSE(find(items, kItemSignalDetected, concat(L"Signal:", IID_IVCDRangeProperty)));
}

TEST_F(CameraItems, ChildrenOutliveTheirParentsAndStillReachTheDevice) {
    sFullCamera rig;
    tItems items = rig.open();
    const auto enable = find<IVCDSwitchProperty>(items, kItemTrigger, L"Enable");
    auto element = ask(enable, &IVCDSwitchProperty::get_Parent);
    EXPECT_EQ(ask(element, &IVCDPropertyElement::get_Parent), findItem(items, kItemTrigger));

    // Just a non-null value to start from, without a reference of its own. It isn't used as an
    // object after the items are released; the failed call has to overwrite it with null.
    IVCDPropertyItem* formerItem = findItem(items, kItemTrigger).get();
    // Drops the items while element and enable are still held. Children don't keep their parents
    // alive, so asking for the parent fails from here on.
    items.releaseInterface();
    EXPECT_EQ(element->get_Parent(&formerItem), E_UNEXPECTED);
    EXPECT_EQ(formerItem, nullptr);

    IVCDPropertyElement* formerElement = element.get();
    element.releaseInterface();
    EXPECT_EQ(enable->get_Parent(&formerElement), E_UNEXPECTED);
    EXPECT_EQ(formerElement, nullptr);

    // The property holds on to what it needs of the device, so it goes on working with neither
    // item nor element left.
    EXPECT_EQ(ask(enable, &IVCDSwitchProperty::get_Available), VARIANT_TRUE);
    EXPECT_EQ(enable->put_Switch(VARIANT_TRUE), S_OK);
    EXPECT_EQ(rig.control.mode, VideoControlFlag_ExternalTriggerEnable);
}

TEST_F(CameraItems, PathsNameElementsByIdOrExactNameAndInterfacesByIdOrDefault) {
    const std::wstring gain = concat(kItemGain);
    // A path reads item:element:interface. A null element means that nothing is found, and an
    // empty kind means that no interface is. An empty third part or GUID_NULL selects the
    // element's default interface. Names have to match in case, so "value" fails, whereas the
    // hexadecimal digits of an ID may be in lower case. Items are found by ID alone, so
    // "Gain:Value" leads nowhere. A bad third part spoils the interface but not the element.
    const struct {
        std::wstring path;
        const wchar_t* element;
        GUID kind;
    } cases[] = {
        {gain + L":Value", L"Value", IID_IVCDRangeProperty},
        {gain + L":Auto:", L"Auto", IID_IVCDSwitchProperty},
        {L"{284c0e0f-010b-45bf-8291-09d90a459b28}:{b57d3001-0ac6-4819-a609-272a33140aca}", L"Auto",
         IID_IVCDSwitchProperty},
        {concat(kItemTrigger, L":", kElementValue, L":", GUID_NULL), L"Enable", IID_IVCDSwitchProperty},
        {concat(gain, L":Value:", IID_IVCDSwitchProperty), L"Value", {}},
        {concat(gain, L":Value:", IID_IVCDRangeProperty, L":more"), L"Value", {}},
        {gain + L":Value:abc", L"Value", {}},
        {gain + L":value", nullptr, {}},
        {gain + L":", nullptr, {}},
        {gain, nullptr, {}},
        {L"Gain:Value", nullptr, {}},
        {L"", nullptr, {}},
    };
    sFullCamera rig;
    const tItems items = rig.open();
    for (const auto& [path, name, kind] : cases) {
        SCOPED_TRACE(win32_utils::wstringToUtf8(path));
        tComPtr<IVCDPropertyElement> element;
        tComPtr<IVCDPropertyInterface> property;
        // Not finding anything is S_FALSE with an empty result, not an error.
        EXPECT_EQ(items->FindElement(makeBstr(path).get(), element.put()), name ? S_OK : S_FALSE);
        EXPECT_EQ(element ? ask(element, &IVCDPropertyElement::get_Name) : L"", name ? name : L"");
        EXPECT_EQ(items->FindInterface(makeBstr(path).get(), property.put()),
                  kind != GUID_NULL ? S_OK : S_FALSE);
        EXPECT_EQ(property ? ask(property, &IVCDPropertyInterface::get_InterfaceGUID) : GUID_NULL, kind);
    }

    VARIANT_BOOL supported = kUntouched;
    EXPECT_EQ(items->get_Supported(makeBstr(gain).get(), &supported), S_OK);
    EXPECT_EQ(supported, VARIANT_TRUE);
    // An item's name in place of its ID is a valid question with the answer no.
    EXPECT_EQ(items->get_Supported(makeBstr(L"Gain").get(), &supported), S_OK);
    EXPECT_EQ(supported, VARIANT_FALSE);

    tComPtr<IVCDPropertyItem> item;
    EXPECT_EQ(items->FindItem(nullptr, item.put()), E_POINTER);
    EXPECT_EQ(items->FindElement(makeBstr(gain).get(), nullptr), E_POINTER);
    // Positions run from 1 to 20 for the twenty items, so 0 and 21 are the nearest ones outside.
    EXPECT_EQ(items->get_Item(0, item.put()), E_INVALIDARG);
    EXPECT_EQ(items->get_Item(21, item.put()), E_INVALIDARG);
}

TEST_F(CameraItems, EnumeratorStopsAtTheEndAndFreesNothingOfTheCallers) {
    sFullCamera rig;
    // The items are a temporary here, so the enumerator has to live on without the caller holding
    // them.
    const auto walk = queryInterface<IEnumVARIANT>(ask(rig.open(), &IVCDPropertyItems::get__NewEnum));
    const auto next = [](IEnumVARIANT& enumerator, HRESULT expected) {
        // Uninitialised, as far as the enumerator may know: clearing it would crash.
        VARIANT entries[2]{};
        entries[0].vt = VT_UNKNOWN;
        entries[0].llVal = 1;
        // Has to be overwritten even when nothing is delivered, because the loop below trusts it
        // as the number of entries.
        ULONG delivered = 9;
        EXPECT_EQ(enumerator.Next(2, entries, &delivered), expected);

        tTexts names;
        // Each entry carries a reference that belongs to the caller, and adopt() takes it over for
        // release.
        for (const VARIANT& entry : std::span(entries, delivered)) {
            EXPECT_EQ(entry.vt, VT_DISPATCH);
            names.push_back(
                ask(queryInterface<IVCDPropertyItem>(adopt(entry.pdispVal)), &IVCDPropertyItem::get_Name));
        }
        return names;
    };

    // Three of the twenty are left after 17, so fetching in twos gives a full pair and then a
    // single entry with S_FALSE.
    EXPECT_EQ(walk->Skip(17), S_OK);
    // The copy starts at the same position but moves on its own: it still delivers the pair after
    // the original has reached the end.
    const auto copy = ask(walk, &IEnumVARIANT::Clone);
    EXPECT_EQ(next(*walk, S_OK), (tTexts{L"Trigger", L"VCR Compatibility"}));
    EXPECT_EQ(next(*walk, S_FALSE), tTexts{L"Signal Detected"});
    EXPECT_EQ(next(*copy, S_OK), (tTexts{L"Trigger", L"VCR Compatibility"}));

    // The larger counts go far beyond the end, and ULONG_MAX would be -1 as a signed number. The
    // position has to stop at the end and not wrap round, so the next fetch finds nothing.
    for (const ULONG count : {20UL, 0x7FFF'FFFFUL, ULONG_MAX}) {
        walk->Reset();
        EXPECT_EQ(walk->Skip(count), S_FALSE);
        EXPECT_EQ(next(*walk, S_FALSE), tTexts{});
    }
    // After running past the end, a reset has to lead back to the first item.
    walk->Reset();
    EXPECT_EQ(next(*walk, S_OK), (tTexts{L"Brightness", L"Contrast"}));
    EXPECT_EQ(walk->Next(1, nullptr, nullptr), E_POINTER);
}

}  // namespace
