/*
 * Derives small item and switch classes from the property base classes and drives them through
 * their COM interfaces, with no camera behind them except in the dispatch test. A CTextItem builds
 * one element with two switches, and the switches refer to the item's own strings. A test can
 * therefore set a field, save or load, and look at the field again. The field for building chooses
 * whether the next request for the elements succeeds, stays incomplete or throws. Other tests
 * cover the category map, which picks the functions that make items, the string collection, and
 * dispatch calls with and without type information.
 */
#include "tests/vnbase/property/PropertyTest.h"
#include "vnbase/property/BSTRCollection.h"
#include "vnbase/property/VCDCategoryIDMap.h"
#include "vnbase/property/VCDControlSwitchItfBase.h"
#include "vnbase/property/VCDPropertyElementImpl.h"
#include "vnbase/property/VCDPropertyItems.h"

using namespace Morvane;
using namespace vnbase;

// The base classes as a plug-in module uses them. This program's copy of them is in no module tree, so the
// objects have no type information.
namespace {

using PropertyModel = CLibraryTest;

// Keeps any text as its value, and throws for the members that the base must guard.
class CTextSwitch final : public CVCDControlSwitchItfBase {
public:
    CTextSwitch(IVCDPropertyElement* parent, std::wstring& value)
        : CVCDControlSwitchItfBase(parent), value_(value) {}

    // An empty value throws instead of answering, which lets a test make the reading of this one
    // value fail while the element around it is intact.
    HRESULT valueToString(wchar_t** text) override {
        return value_.empty() ? throw E_ABORT : storeResult(text, win32_utils::wstringToCoTaskMem(value_));
    }
    HRESULT valueFromString(const wchar_t* text) override { return storeResult(&value_, text); }

private:
    // The two throw different things on purpose: an HRESULT such as E_ABORT comes back to the
    // caller as it is, while a standard exception has no code of its own and comes back as E_FAIL.
    HRESULT setSwitch(bool) override { throw std::runtime_error("broken"); }
    HRESULT getSwitch(bool&) override { throw E_ABORT; }

    // Refers to a string of the item that built the switch, so it may be used only while that item
    // lives.
    std::wstring& value_;
};

// Its element has two switches, on `value` and on `other`.
class CTextItem final : public CVCDPropertyItemImpl {
public:
    CTextItem(const GUID& id, const std::wstring& name) : CVCDPropertyItemImpl(id, name) {}

    std::wstring value = L"1";
    std::wstring other = L"2";
    HRESULT building = S_OK;  // S_FALSE for incomplete; a failure is thrown

private:
    bool createElements(CVCDPropertyElements* elements) override {
        // S_FALSE is a success code and passes this check. The element is then added all the same,
        // but the method answers false, so the next request for the elements builds them anew.
        if (FAILED(building)) {
            throw building;
        }
        const auto element = makeObject<CVCDPropertyElementImpl>(this, L"6\" lens", kElementValue);
        element->addInterface(new CTextSwitch(nullptr, value));
        element->addInterface(new CTextSwitch(nullptr, other));
        elements->Add(element.get());
        return building == S_OK;
    }
};

// Goes through get_Elements on every call, so calling it is what makes an incomplete item build
// its elements again. Indexes of the collection start at 1.
tComPtr<IVCDPropertyElement> elementOf(const tComPtr<CTextItem>& item) {
    tComPtr<IVCDPropertyElement> element;
    ask(item, &IVCDPropertyItem::get_Elements)->get_Item(1, element.put());
    return element;
}

tItems collectionOf(const tComPtr<CTextItem>& item) {
    const tItems items = makeObject<CVCDPropertyItems>(nullptr);
    items->Add(item.get());
    return items;
}

TEST_F(PropertyModel, OnlyDoubleQuotesAndAmpersandsAreEscapedAndTheyLoadBack) {
    const auto item = makeObject<CTextItem>(kItemZoom, L"\"A\" & <\u00E9>'");
    const tItems items = collectionOf(item);
    item->value = L"say \"\u20AC\"";

    const std::wstring text = ask(items, &IVCDPropertyItems::Save);
    for (const wchar_t* piece : {L" name=\"&quot;A&quot; &amp; <\u00E9>'\">", L" name=\"6&quot; lens\">",
                                 L" value=\"say &quot;\u20AC&quot;\" />"}) {
        EXPECT_NE(text.find(piece), text.npos) << text;
    }
    // Overwritten before loading, so that a load which did nothing could not pass.
    item->value = L"changed";
    EXPECT_EQ(load(items, text), S_OK);
    EXPECT_EQ(item->value, L"say \"\u20AC\"");
    EXPECT_EQ(item->other, L"2") << "of two interfaces of one kind, only the first is found";
    EXPECT_EQ(ask(elementOf(item), &IVCDPropertyElement::get_Count), 2);
}

TEST_F(PropertyModel, IncompleteElementsAreBuiltAgainAndAllOfThemLoseTheirParent) {
    auto item = makeObject<CTextItem>(kItemZoom, L"Zoom");
    item->building = E_ABORT;
    EXPECT_EQ(item->Update(), S_FALSE) << "it builds nothing";

    item->building = S_FALSE;
    // Built while the item was incomplete, so the next call replaces it. The test keeps it alive
    // to see what becomes of a replaced element.
    const auto early = elementOf(item);
    item->building = S_OK;
    const auto complete = elementOf(item);
    EXPECT_NE(early, complete);
    // Once createElements has answered true, the same element is handed out from then on.
    EXPECT_EQ(elementOf(item), complete);
    EXPECT_EQ(item->Update(), S_OK);

    // Gives up the test's reference to the item while the replaced element lives on. The item has
    // to cut the link from that element too, or get_Parent would reach into a destroyed object.
    item.releaseInterface();
    tComPtr<IVCDPropertyItem> parent;
    EXPECT_EQ(early->get_Parent(parent.put()), E_UNEXPECTED);
}

TEST_F(PropertyModel, WhatADerivedClassThrowsComesBackAsAResult) {
    const auto item = makeObject<CTextItem>(kItemZoom, L"Zoom");
    const tItems items = collectionOf(item);
    const std::wstring saved = win32_utils::concat(L"<a><element guid='", kElementValue, L"'/></a>");
    tComPtr<IVCDPropertyElements> elements;
    tComPtr<IVCDPropertyElement> element;
    tBstr text;

    // From here each call that needs the elements runs createElements, which throws, and the four
    // members below must hand that very code to their callers.
    item->building = E_ABORT;
    EXPECT_EQ(item->get_Elements(elements.put()), E_ABORT);
    EXPECT_EQ(item->Save(text.put()), E_ABORT);
    EXPECT_EQ(load(item, saved), E_ABORT);
    EXPECT_EQ(items->FindElement(makeBstr(win32_utils::concat(kItemZoom, L":a")).get(), element.put()),
              E_ABORT);
    // The collection leaves out the item that could not be saved and still answers S_OK.
    EXPECT_EQ(ask(items, &IVCDPropertyItems::Save), L"<vcdpropertyitems>\n</vcdpropertyitems>\n");

    item->building = S_OK;
    item->value.clear();
    // Here the elements could be built and just one value could not be read, so the result is
    // S_FALSE and not the E_ABORT that the value threw.
    EXPECT_EQ(item->Save(text.put()), S_FALSE);
    const auto broken = find<IVCDSwitchProperty>(items, kItemZoom, L"6\" lens");
    VARIANT_BOOL on = VARIANT_FALSE;
    EXPECT_EQ(broken->get_Switch(&on), E_ABORT);
    EXPECT_EQ(broken->put_Switch(on), E_FAIL);
    EXPECT_EQ(ask(broken, &IVCDSwitchProperty::get_Parent), elementOf(item));
}

template <wchar_t name, bool adds, bool answer>
bool creator(const GUID& group, IDShowFilter*, IVCDPropertyItems* items) {
    // What a creator adds and what it answers are independent: it may add an item and still report
    // failure. Being template arguments, the choices need no captured state, so each combination
    // is a plain function.
    if (adds) {
        items->Add(makeObject<CTextItem>(group, std::wstring(1, name)).get());
    }
    return answer;
}

// For kItemZoom the order is b with 0x80000000, then c and d with 5, c first because it was
// registered later, then e with 1. The creators b and c add an item but answer false, d answers
// true, and so e is not called. A signed comparison of priorities would put b last.
TEST_F(PropertyModel, CreatorsAreTriedByPriorityThenNewestFirstUntilOneSucceeds) {
    const auto map = makeObject<CVCDCategoryIDMap>();
    map->registerItem(kItemZoom, L"Old", kItemZoom, creator<L'e', true, true>, 1);
    map->registerItem(kItemZoom, nullptr, kItemZoom, creator<L'd', true, true>, 5);
    map->registerItem(kItemZoom, nullptr, kItemZoom, creator<L'b', true, false>, 0x8000'0000);
    map->registerItem(kItemZoom, L"New", kItemZoom, creator<L'c', true, false>, 5);
    // Neither an item of a group that failed nor one that was never made gets a category.
    map->registerItem(kItemHue, L"Failed", kItemHue, creator<L'a', true, false>, 0);
    map->registerItem(kItemPan, L"Absent", kItemPan, creator<L'x', false, true>, 0);

    // Copied before the throwing creator is registered, so the copy must be independent of the map
    // for its createItems to succeed below.
    const auto copy = adopt(map->clone());
    map->registerItem(
        kItemFocus, nullptr, kItemFocus,
        [](const GUID&, IDShowFilter*, IVCDPropertyItems*) -> bool { throw E_ABORT; }, 0);
    // createItems returns a pointer and has no result code to carry the failure, so the exception
    // itself reaches the caller.
    EXPECT_THROW(map->createItems(nullptr), HRESULT);

    const tItems items = adopt(copy->createItems(nullptr));
    EXPECT_EQ(namesIn<IVCDPropertyItem>(items), (tTexts{L"a", L"b", L"c", L"d"}));
    // The category comes from c's registration although c answered false, because d made the group
    // succeed. The items b, c and d share one ID, and looking it up finds b, the first of them.
    EXPECT_EQ(categoriesOf(items), tTexts{L"New: b"});
    tComPtr<IBSTRCollection> ids;
    // Category names are compared with their case, so "new" does not find "New".
    EXPECT_EQ(ask(items, &IVCDPropertyItems::get_CategoryMap)
                  ->get_ItemsInCategory(makeBstr(L"new").get(), ids.put()),
              E_INVALIDARG);
}

TEST_F(PropertyModel, StringsAreFoundExactly) {
    const auto original = makeObject<CBSTRCollection>();
    for (const wchar_t* text : std::initializer_list<const wchar_t*>{nullptr, L"lens", L"Lens", L"Lens"}) {
        original->add(text);
    }
    // The checks run on a copy, which must keep the null entry, the order and the duplicates.
    const auto strings = makeObject<CBSTRCollection>(*original);
    long index = 0;
    tBstr text;

    EXPECT_EQ(strings->FindItem(makeBstr(L"Lens").get(), &index), S_OK);
    // Counting from 1 and including the null entry, "Lens" stands at 3 and 4. The first match
    // wins, and "lens" at 2 differs in case.
    EXPECT_EQ(index, 3);
    // The view is five characters long, with the zero as part of the text, so a comparison that
    // stopped at the zero would wrongly find a match.
    EXPECT_EQ(strings->FindItem(makeBstr(std::wstring_view(L"Lens\0", 5)).get(), &index), E_INVALIDARG);
    // Entry 1 is the null text. It counts as an entry, but asking for it looks like a string that
    // could not be allocated.
    EXPECT_EQ(strings->get_Item(1, text.put()), E_OUTOFMEMORY);
    EXPECT_EQ(strings->get_Item(0, text.put()), E_INVALIDARG);
    EXPECT_EQ(strings->get_Item(5, text.put()), E_INVALIDARG);
}

TEST_F(PropertyModel, DispatchHasOneTypeInfoAndIsSafeWithoutIt) {
    sFullCamera rig;
    const auto described = find<IDispatch>(rig.open(), kItemHue);
    // Made by this program's copy of the classes, while the other object comes from the library
    // and has type information.
    const tComPtr<IDispatch> bare = makeObject<CBSTRCollection>();
    wchar_t member[] = L"Value";
    LPOLESTR name = member;
    DISPID id = 0;
    DISPPARAMS none{};
    UINT count = 0;
    tComPtr<ITypeInfo> info;

    EXPECT_EQ(ask(described, &IDispatch::GetTypeInfoCount), 1U);
    EXPECT_EQ(described->GetTypeInfoCount(nullptr), E_POINTER);
    EXPECT_EQ(described->GetTypeInfo(0, 0, nullptr), E_POINTER);
    EXPECT_EQ(described->GetTypeInfo(1, 0, info.put()), DISP_E_BADINDEX);
    EXPECT_EQ(described->GetTypeInfo(0, 0, info.put()), S_OK);
    EXPECT_EQ(described->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
    EXPECT_EQ(id, 11);
    EXPECT_FALSE(queryInterface<IVCDMapStringsProperty>(described));

    EXPECT_EQ(bare->GetTypeInfoCount(&count), E_UNEXPECTED);
    EXPECT_EQ(bare->GetTypeInfo(0, 0, info.put()), E_UNEXPECTED);
    EXPECT_EQ(bare->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), E_UNEXPECTED);
    EXPECT_EQ(bare->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, nullptr, nullptr, nullptr),
              E_UNEXPECTED);
}

}  // namespace
