/*
 * Checks the XML text in which settings are saved: its exact form, what a load accepts, skips or
 * refuses, and how values and special characters survive the way there and back. Small builders
 * nest a value in an item and an item in a document, and the tests load the result into a
 * simulated camera and look at the camera's fields. A refused text must leave the device as it
 * was, so tests compare both the result and the values. The later tests go after the limits on
 * nesting and attributes and feed in damaged text. The plug-in test runs in a process of its own,
 * with its own copy of the library.
 */
#include <climits>
#include <random>

#include "tests/morvane/LibraryCopy.h"
#include "tests/plugins/PlugInIds.h"
#include "tests/vnbase/property/PropertyTest.h"
#include "vnbase/property/SettingsXml.h"

using namespace Morvane;
using namespace vnbase;
using win32_utils::concat;

namespace {

using SettingsText = CLibraryTest;
using PlugInSettings = CIsolatedTest;

constexpr LONG kAuto = rig::CCameraSettings::kAuto;

std::wstring repeated(std::wstring_view piece, size_t count) {
    std::wstring text;
    while (count-- > 0) {
        text += piece;
    }
    return text;
}

// Puts value before guid and leaves the names out, unlike the saved form, so the loads below also
// show that attribute order does not matter and that elements are matched by GUID.
std::wstring valueBlock(const std::wstring& value, const GUID& kind = IID_IVCDRangeProperty) {
    return concat(L"<element guid='", kElementValue, L"'><itf value='", value, L"' guid='", kind,
                  L"'/></element>");
}

std::wstring itemBlock(const GUID& id, const std::wstring& content) {
    return concat(L"<item guid='", id, L"'>", content, L"</item>");
}

std::wstring document(const std::wstring& content) {
    return L"<vcdpropertyitems>" + content + L"</vcdpropertyitems>";
}

TEST_F(SettingsText, IsWrittenByteForByte) {
    sFullCamera rig;
    // With this call failing, the picture settings get no items, and the loop below removes most
    // of the lens and exposure settings. That keeps the expected text short.
    rig.camera.faults.fail("IAMVideoProcAmp::Get");
    for (const int lacking : {CameraControl_Pan, CameraControl_Tilt, CameraControl_Roll, CameraControl_Zoom,
                              CameraControl_Iris}) {
        rig.settings.cameraControl[lacking].getResult = E_PROP_ID_UNSUPPORTED;
    }
    // The smallest 32-bit number, whose digits have no positive counterpart in 32 bits, must still
    // be written correctly.
    rig.settings.cameraControl[CameraControl_Exposure].value = LONG_MIN;
    rig.settings.cameraControl[CameraControl_Focus].flags = kAuto;
    rig.control.mode = VideoControlFlag_ExternalTriggerEnable;
    const tItems items = rig.open();
    // Set after opening, so the VCR item exists but its value can't be read when saving. Its block
    // is therefore written with nothing inside.
    rig.camera.faults.fail("IAMAnalogVideoDecoder::get_VCRHorizontalLocking");

    // A value in automatic mode, one that can't be read and one that is read-only leave no trace.
    EXPECT_EQ(ask(items, &IVCDPropertyItems::Save),
              L"<vcdpropertyitems>\n"
              "\t<item guid=\"{90D5702E-E43B-4366-AAEB-7A7A10B448B4}\" name=\"Exposure\">\n"
              "\t\t<element guid=\"{B57D3000-0AC6-4819-A609-272A33140ACA}\" name=\"Value\">\n"
              "\t\t\t<itf guid=\"{99B44940-BFE1-4083-ADA1-BE703F4B8E03}\" value=\"-2147483648\" />\n"
              "\t\t</element>\n"
              "\t\t<element guid=\"{B57D3001-0AC6-4819-A609-272A33140ACA}\" name=\"Auto\">\n"
              "\t\t\t<itf guid=\"{99B44940-BFE1-4083-ADA1-BE703F4B8E04}\" value=\"0\" />\n"
              "\t\t</element>\n"
              "\t</item>\n"
              "\t<item guid=\"{90D57030-E43B-4366-AAEB-7A7A10B448B4}\" name=\"Focus\">\n"
              "\t\t<element guid=\"{B57D3001-0AC6-4819-A609-272A33140ACA}\" name=\"Auto\">\n"
              "\t\t\t<itf guid=\"{99B44940-BFE1-4083-ADA1-BE703F4B8E04}\" value=\"1\" />\n"
              "\t\t</element>\n"
              "\t</item>\n"
              "\t<item guid=\"{90D57031-E43B-4366-AAEB-7A7A10B448B4}\" name=\"Trigger\">\n"
              "\t\t<element guid=\"{B57D3000-0AC6-4819-A609-272A33140ACA}\" name=\"Enable\">\n"
              "\t\t\t<itf guid=\"{99B44940-BFE1-4083-ADA1-BE703F4B8E04}\" value=\"1\" />\n"
              "\t\t</element>\n"
              "\t</item>\n"
              "\t<item guid=\"{90D57032-E43B-4366-AAEB-7A7A10B448B4}\" name=\"VCR Compatibility\">\n"
              "\t</item>\n"
              "\t<item guid=\"{90D57033-E43B-4366-AAEB-7A7A10B448B4}\" name=\"Signal Detected\">\n"
              "\t</item>\n"
              "</vcdpropertyitems>\n");
}

TEST_F(SettingsText, GivesASecondCameraTheSameSettings) {
    sFullCamera first;
    sFullCamera second{L"Second Camera"};
    // Values are moved to the ends of their ranges, so that a setting which the load missed would
    // differ between the cameras.
    for (auto& property : first.settings.procAmp) {
        property.value = property.maximum;
    }
    for (auto& property : first.settings.cameraControl) {
        property.value = property.minimum;
    }
    auto& iris = first.settings.cameraControl[CameraControl_Iris];
    // A value in automatic mode is not saved, so the second camera can match only if the value is
    // the default that it already has.
    iris.value = iris.defaultValue;
    iris.flags = kAuto;
    first.settings.vcrLocking = 1;
    first.control.mode = VideoControlFlag_ExternalTriggerEnable;
    // The load has to take the second camera's gain out of automatic mode as well as set its
    // value.
    second.settings.procAmp[VideoProcAmp_Gain].flags = kAuto;

    const std::wstring text = ask(first.open(), &IVCDPropertyItems::Save);
    const tItems items = second.open();
    takeLog();
    EXPECT_EQ(load(items, text), S_OK);

    EXPECT_EQ(takeLog(), "Loading VCD Properties...\nVCD Properties successfully loaded\n");
    EXPECT_EQ(second.settings.procAmp, first.settings.procAmp);
    EXPECT_EQ(second.settings.cameraControl, first.settings.cameraControl);
    EXPECT_EQ(second.settings.vcrLocking, 1);
    EXPECT_EQ(second.control.mode, first.control.mode);
}

TEST_F(SettingsText, LoadSkipsWhatItCannotUseAndRefusesWhatDoesNotParse) {
    const std::wstring hue = itemBlock(kItemHue, valueBlock(L"7"));
    // Blocks with an unknown or missing GUID, a wrong kind of interface or an unreadable value are
    // skipped, and the result is still S_OK. The document element may be the root or lie directly
    // below it, but not deeper. In the case that ends with an open item, a good hue block comes
    // first, and its 7 must not be applied, since the text as a whole does not parse.
    const struct {
        std::wstring text;
        HRESULT result;
        LONG hue;
    } cases[] = {
        {L"<?xml version='1.0'?><!-- mine --><camera><other/>" + document(hue) + L"</camera>", S_OK, 7},
        {document(L"<item/><!--item-->item" + itemBlock(IID_IUnknown, valueBlock(L"9")) +
                  itemBlock(kItemGain, valueBlock(L"x")) + hue),
         S_OK, 7},
        {document(itemBlock(kItemHue, L"<element/><element guid='Value'><itf guid='' value='9'/></element>")),
         S_OK, 0},
        {document(itemBlock(kItemHue, valueBlock(L"9", IID_IVCDSwitchProperty))), S_OK, 0},
        {document(itemBlock(kItemHue, concat(L"<element guid='", kElementValue,
                                             L"'><itf value='9'/><itf guid=''/></element>"))),
         S_OK, 0},
        {L"<a><b>" + document(hue) + L"</b></a>", E_INVALIDARG, 0},
        {document(hue + L"<item>"), E_INVALIDARG, 0},
        {hue, E_INVALIDARG, 0},
        {L"<!-- nothing -->", E_INVALIDARG, 0},
        {L"", E_INVALIDARG, 0},
    };
    sFullCamera rig;
    LONG& value = rig.settings.procAmp[VideoProcAmp_Hue].value;
    const tItems items = rig.open();
    for (const auto& expected : cases) {
        SCOPED_TRACE(win32_utils::wstringToUtf8(expected.text));
        // Put back for each case, so that an expected 0 means that this text wrote nothing.
        value = 0;
        takeLog();
        EXPECT_EQ(load(items, expected.text), expected.result);
        EXPECT_EQ(value, expected.hue);
        EXPECT_EQ(static_cast<bool>(contains(takeLog(), "successfully")), expected.result == S_OK);
    }
    EXPECT_EQ(items->Load(nullptr), E_POINTER);
}

TEST_F(SettingsText, ItemTakesOnlyItsOwnBlockAndThenRefreshes) {
    sFullCamera rig;
    auto& hue = rig.settings.procAmp[VideoProcAmp_Hue];
    const tItems items = rig.open();
    const auto item = findItem(items, kItemHue);

    EXPECT_EQ(item->Load(nullptr), E_POINTER);
    EXPECT_EQ(load(item, L"<!-- no element -->"), E_INVALIDARG);
    // An element called item must carry this item's GUID, so a foreign one and a missing one are
    // both refused. Under another name, like the one used further down, the root is accepted
    // without a GUID.
    EXPECT_EQ(load(item, itemBlock(kItemGain, valueBlock(L"7"))), E_INVALIDARG);
    EXPECT_EQ(load(item, L"<item>" + valueBlock(L"7") + L"</item>"), E_INVALIDARG);
    EXPECT_EQ(hue.value, 0);

    // Changed on the device after the collection was opened. The 8 read at the end shows that the
    // load made the item fetch its range again.
    hue.maximum = 8;
    EXPECT_EQ(load(item, L"<any>" + valueBlock(L"7") + L"</any>"), S_OK);
    EXPECT_EQ(hue.value, 7);
    EXPECT_EQ(ask(find(items, kItemHue), &IVCDRangeProperty::get_RangeMax), 8);
}

TEST_F(SettingsText, AValueThatTheDeviceRefusesLeavesTheModeLineToTakeEffect) {
    sFullCamera rig;
    auto& gain = rig.settings.procAmp[VideoProcAmp_Gain];
    gain.flags = kAuto;
    const tItems items = rig.open();
    const std::wstring manual = concat(L"<element guid='", kElementAuto, L"'><itf value='0' guid='",
                                       IID_IVCDSwitchProperty, L"'/></element>");

    // The value line comes first and is refused by the device, since 999 is out of range. The load
    // goes on to the line that switches automatic mode off and answers S_OK, so the gain keeps its
    // 16 but ends in manual mode.
    EXPECT_EQ(load(items, document(itemBlock(kItemGain, valueBlock(L"999") + manual))), S_OK);
    EXPECT_EQ(std::pair(gain.value, gain.flags), std::pair(16L, rig::CCameraSettings::kManual));
}

// A plug-in's item whose name, element name and value are one text, of any characters: the name is written so
// that a reader gets it back, and the value comes back through the collection's load, which prints the item's
// block again for the item's own load, as well as through the item's load.
TEST_F(PlugInSettings, TextsComeBackAsTheyWereSaved) {
    // The first text is what the plug-in holds, the second what must stand in the saved file. Text
    // that already looks like an entity has its ampersand escaped again, so "&quot;" does not come
    // back as a quote.
    const struct {
        const wchar_t* text;
        const wchar_t* written;
    } cases[] = {
        {L"R&D", L"R&amp;D"},
        {L"a&amp;b", L"a&amp;amp;b"},
        {L"&lt;tag&gt;", L"&amp;lt;tag&amp;gt;"},
        {L"&quot;", L"&amp;quot;"},
        {L"&#65;&#x42;", L"&amp;#65;&amp;#x42;"},
        {L"&apos;", L"&amp;apos;"},
        {L"& &#; &#x", L"&amp; &amp;#; &amp;#x"},
        {L"<a> \"b\" 'c' \u20AC", L"<a> &quot;b&quot; 'c' \u20AC"},
        {L"one\ttwo\nthree", L"one\ttwo\nthree"},
    };
    installPlugIn("Settings", scratch / "Settings.vda");
    const rig::CCamera camera;
    const sLibraryCopy library(scratch);
    // The braces below end the life of the device and its collections before the library is shut
    // down.
    library.init();
    {
        const auto device = library.openFirstCamera();
        ASSERT_TRUE(device);

        for (const auto& [text, written] : cases) {
            SCOPED_TRACE(win32_utils::wstringToUtf8(text));
            // Has to be set before the collection is made, because the plug-in's item takes its
            // texts from this variable.
            SetEnvironmentVariableW(L"MORVANE_PLUGIN_ITEM_NAME", text);
            const tItems items = adopt(device->getVCDPropertyItems());
            const auto item = findItem(items, kPlugInItem);
            // Addresses the element by its GUID, because its name is the text under test and
            // changes with each case.
            const auto setting = find<IVCDPropertySerializer>(items, kPlugInItem, concat(kElementValue));
            ASSERT_TRUE(item && setting);
            const auto value = [&] {
                tTaskMem<wchar_t> current;
                EXPECT_EQ(setting->valueToString(current.put()), S_OK);
                return std::wstring(current.get());
            };

            const std::wstring saved = ask(items, &IVCDPropertyItems::Save);
            EXPECT_EQ(saved,
                      concat(L"<vcdpropertyitems>\n\t<item guid=\"", kPlugInItem, L"\" name=\"", written,
                             L"\">\n\t\t<element guid=\"", kElementValue, L"\" name=\"", written,
                             L"\">\n\t\t\t<itf guid=\"", IID_IVCDSwitchProperty, L"\" value=\"", written,
                             L"\" />\n\t\t</element>\n\t</item>\n</vcdpropertyitems>\n"));
            // Overwritten before each of the two loads, so that the old text can only have come
            // from the load.
            EXPECT_EQ(setting->valueFromString(L"changed"), S_OK);
            EXPECT_EQ(load(items, saved), S_OK);
            EXPECT_EQ(value(), text) << "through the collection";

            const std::wstring block = ask(item, &IVCDPropertyItem::Save);
            EXPECT_EQ(setting->valueFromString(L"changed"), S_OK);
            EXPECT_EQ(load(item, block), S_OK);
            EXPECT_EQ(value(), text) << "through the item";
        }
        SetEnvironmentVariableW(L"MORVANE_PLUGIN_ITEM_NAME", nullptr);
    }
    library.shutDown();
    // No root object may be left, which would not hold if a reference to the library's objects had
    // survived.
    EXPECT_EQ(library.root(), nullptr);
    rig::CListedFilter::purge();
}

TEST_F(SettingsText, ValuesAreDecimalNumbersOf32Bits) {
    // Blanks and a sign may lead, and reading stops at the first character that is no digit, so
    // "-25kg" gives -25 and "0x10" gives 0. A number beyond 32 bits is refused and not wrapped:
    // 4294967297 is 2^32 + 1 and 18446744073709551617 is 2^64 + 1, and both would turn into 1 if
    // the upper bits were dropped.
    const std::pair<const wchar_t*, std::optional<LONG>> cases[] = {
        {L"1", 1},
        {L" \t+0001 2", 1},
        {L"-25kg", -25},
        {L"0x10", 0},
        {L"2147483647", LONG_MAX},
        {L"-2147483648", LONG_MIN},
        {L"2147483648", {}},
        {L"-2147483649", {}},
        {L"4294967297", {}},
        {L"18446744073709551617", {}},
        {L"x1", {}},
        {L"- 1", {}},
        {L"", {}},
    };
    sFullCamera rig;
    auto& hue = rig.settings.procAmp[VideoProcAmp_Hue];
    // Opens the range to all 32-bit numbers, so that a refusal comes from the text and not from
    // the device.
    hue = {LONG_MIN, LONG_MAX, 1, 0};
    const tItems items = rig.open();
    const auto range = find<IVCDPropertySerializer>(items, kItemHue);
    const auto onOff = find<IVCDPropertySerializer>(items, kItemVCRCompatibility, L"Enable");
    for (const auto& [text, number] : cases) {
        SCOPED_TRACE(win32_utils::wstringToUtf8(text));
        // 99 is in none of the texts, so finding it afterwards means that nothing was written.
        hue.value = rig.settings.vcrLocking = 99;
        EXPECT_EQ(range->valueFromString(text), number ? S_OK : E_FAIL);
        EXPECT_EQ(onOff->valueFromString(text), number ? S_OK : E_FAIL);
        EXPECT_EQ(hue.value, number.value_or(99));
        // A switch is on for exactly 1. Other numbers, such as -25 or 2147483647, are accepted and
        // store 0.
        EXPECT_EQ(rig.settings.vcrLocking, number ? number == 1 : 99);
    }
}

TEST_F(SettingsText, DeepNestingIsRefusedHoweverItIsDisguised) {
    // Each level is a start tag, with something that a simpler check would take for its end.
    const struct {
        const wchar_t* start;
        const wchar_t* level;
    } cases[] = {
        {L"", L"<a>"},
        {L"", L"<a><!-- > </a> -->"},
        {L"", L"<a><!--> </a> -->"},
        {L"", L"<a><![CDATA[ > </a> ]]>"},
        {L"", L"<a><!x </a>"},
        {L"", L"<a><? \" >"},
        {L"", L"<a><?XML version='></a>' ?>"},
        {L"", L"<a b='/>' c=\"'></a>\">"},
        {L"", L"<a b=<!-->"},
        {L"", L"<a>&#x</a>x41;"},
        {L"", L"<a b='&#'/>#65;'>"},
        {L"", L"<\u00E9>"},
        {L"", L"<a \uFEFF=1>"},
        {L"\uFEFF", L"<a b=\uFEFF'/>'>"},
        {L"<?xml version='1.0'?>", L"<a b=\uFFFF'/>'>"},
        {L"<?xml encoding='latin1'?><?xml?>", L"<a \uFEFF=1>"},
    };
    sFullCamera rig;
    const tItems items = rig.open();
    const auto item = findItem(items, kItemHue);
    for (const auto& [start, level] : cases) {
        // TinyXML descends into nested elements by recursion, so 50,000 levels could use up the
        // stack unless the text is refused before it is parsed. The levels are not closed, which
        // makes E_INVALIDARG the right answer in any case; what counts is that the call returns.
        const std::wstring text = start + repeated(level, 50'000);
        EXPECT_EQ(load(items, text), E_INVALIDARG) << level;
        EXPECT_EQ(load(item, text), E_INVALIDARG) << level;
    }

    // TinyXML prints a declaration without escaping it, so this nest appears only in the item's own block.
    const std::wstring hidden = L"<?xml version='\"?>" + repeated(L"<a>", 50'000) + L"'?>";
    // In the document the nest is merely the text of an attribute in single quotes. Printed
    // between double quotes, its leading double quote closes the attribute and the ?> after it
    // closes the declaration, which leaves 50,000 start tags as real elements for the item's load.
    EXPECT_EQ(load(items, document(itemBlock(kItemHue, hidden))), S_OK);
}

TEST_F(SettingsText, LimitsRefuseNothingBelowThem) {
    // The result is balanced: a depth of 2 gives <a><a></a></a>.
    const auto nest = [](int depth) { return repeated(L"<a>", depth) + repeated(L"</a>", depth); };
    const auto tag = [](int attributes) {
        std::wstring text = L"<a";
        // Counts down, so each attribute gets a name of its own: 2 gives a1=1 a0=1.
        while (attributes-- > 0) {
            text += concat(L" a", attributes, L"=1");
        }
        return text + L"/>";
    };
    const std::wstring tags = repeated(L"<a>", 1000);
    sFullCamera rig;
    const tItems items = rig.open();

    // The document element is a level itself, so one less is nested here to land exactly on the
    // limit. Three such nests in a row show that depth is measured along one path and not summed
    // over siblings.
    EXPECT_EQ(load(items, document(repeated(nest(kMaxXmlDepth - 1) + tag(kMaxXmlAttributes), 3))), S_OK);
    // Tags inside a comment, a CDATA section or an attribute are text and must not count as
    // levels, nor must a thousand siblings.
    EXPECT_EQ(load(items, document(L"<!--" + tags + L"--><![CDATA[" + tags + L"]]><a b='" + tags + L"'/>" +
                                   repeated(L"<a/>", 1000))),
              S_OK);
    // With the document element around it, this nest is one level too deep.
    EXPECT_EQ(load(items, document(nest(kMaxXmlDepth))), E_INVALIDARG);
    EXPECT_EQ(load(items, document(tag(kMaxXmlAttributes + 1))), E_INVALIDARG);
}

TEST_F(SettingsText, DamagedTextsNeverCrashAndARefusedOneChangesNothing) {
    sFullCamera rig;
    const tItems items = rig.open();
    // Mixes the kinds of markup that a reader has to tell apart, and holds two items, so that
    // damage near the end could leave a valid block before it.
    const std::wstring whole = L"<?xml version=\"1.0\" ?><!DOCTYPE x><!-- \u20AC -->" +
                               document(itemBlock(kItemHue, L"<![CDATA[x]]>&#x41;" + valueBlock(L"7")) +
                                        ask(findItem(items, kItemGain), &IVCDPropertyItem::Save));
    const auto tryLoad = [&](std::wstring_view text) {
        // The count of writes before and after tells whether a refused text touched the picture
        // settings, even if it wrote a value that was already there.
        const size_t writes = rig.camera.faults.count("IAMVideoProcAmp::Set");
        const HRESULT hr = load(items, text);
        EXPECT_TRUE(hr == S_OK ||
                    (hr == E_INVALIDARG && rig.camera.faults.count("IAMVideoProcAmp::Set") == writes))
            << win32_utils::wstringToUtf8(text);
        return hr;
    };

    EXPECT_EQ(tryLoad(whole), S_OK);
    // The last character closes the document element, so even the text that lacks just that one is
    // incomplete and must be refused.
    for (size_t length = 0; length < whole.size(); ++length) {
        EXPECT_EQ(tryLoad(whole.substr(0, length)), E_INVALIDARG) << length;
    }

    // Markup fragments, a byte order mark and half of a surrogate pair; the empty piece makes an
    // edit a pure deletion.
    const wchar_t* const pieces[] = {L"",   L"<",   L">",    L"/",         L"</",     L"'",      L"\"",
                                     L"=",  L" ",   L"&",    L"&#",        L"&#x",    L";",      L"&#0;",
                                     L"<!", L"-->", L"<!--", L"<![CDATA[", L"<?xml ", L"\uFEFF", L"\xD800"};
    // The fixed seed gives the same sequence in each run, so a text that fails can be produced
    // again.
    std::mt19937 random(7);
    for (int round = 0; round < 5000; ++round) {
        std::wstring text = whole;
        for (int edits = 1 + random() % 4; edits > 0; --edits) {
            // The text can't become empty here: four edits remove at most 3 characters each, 12 in
            // all, and the whole is far longer. A length that reaches past the end is cut off by
            // replace.
            const size_t position = random() % text.size();
            const size_t length = random() % 4;
            text.replace(position, length, pieces[random() % std::size(pieces)]);
        }
        // Every fourth round also cuts the damaged text at a random place, possibly down to
        // nothing. The result is not fixed here, since some edits leave the text valid; tryLoad
        // itself checks that it was either accepted or refused without a write.
        tryLoad(round % 4 == 0 ? text.substr(0, random() % text.size()) : text);
    }
}

}  // namespace
