#include <map>

#include "tests/support/LibraryTest.h"

using namespace win32_utils;

namespace {

using tLines = std::vector<std::wstring>;

// An interface is "name IID : base, help context". A member is "slot, dispatch id, help context, kind, name",
// then its parameters.
const std::vector<tLines> kTypes = {
    {
        L"IVCDPropertyElement {99B44938-BFE1-4083-ADA1-BE703F4B8E03} : IDispatch 2210",
        L"7 -4 2211 get _NewEnum(retval IUnknown** ppEnum)",
        L"8 0 2212 get Item(in long n, retval IVCDPropertyInterface** ppItem)",
        L"9 1 2213 get Count(retval long* pnCount)",
        L"10 2 2214 get Name(retval BSTR* pVal)",
        L"11 3 2215 get ElementID(retval BSTR* InterfaceID)",
        L"12 4 2216 hidden get ElementGUID(retval GUID* itf_iid)",
        L"13 5 2217 method FindInterface(in BSTR InterfaceID, retval IVCDPropertyInterface** InterfaceFound)",
        L"14 6 2218 get Parent(retval IVCDPropertyItem** ParentItem)",
        L"15 7 2219 method Update()",
    },
    {
        L"IVCDPropertyInterface {99B44938-BFE1-4083-ADA1-BE703F4B8E05} : IDispatch 2200",
        L"7 0 2201 get InterfaceID(retval BSTR* InterfaceID)",
        L"8 1 2202 hidden get InterfaceGUID(retval GUID* itf_iid)",
        L"9 2 2205 get Parent(retval IVCDPropertyElement** ParentElement)",
        L"10 3 2203 get Available(retval VARIANT_BOOL* InterfaceAvailable)",
        L"11 4 2204 get ReadOnly(retval VARIANT_BOOL* InterfaceReadOnly)",
        L"12 5 2206 method Update()",
    },
    {
        L"IVCDPropertyItem {99B44938-BFE1-4083-ADA1-BE703F4B8E01} : IDispatch 2230",
        L"7 0 2231 get Name(retval BSTR* pVal)",
        L"8 1 2232 get Elements(retval IVCDPropertyElements** ElementCollection)",
        L"9 2 2233 get ItemID(retval BSTR* InterfaceID)",
        L"10 3 2234 hidden get ItemGUID(retval GUID* itf_iid)",
        L"11 4 2235 method Update()",
        L"12 5 2236 hidden method Save(BSTR* pXmlStr)",
        L"13 6 2237 hidden method Load(BSTR dataStr)",
    },
    {
        L"IVCDPropertyElements {99B44938-BFE1-4083-ADA1-BE703F4B8E02} : IDispatch 2220",
        L"7 -4 2221 get _NewEnum(retval IUnknown** ppEnum)",
        L"8 0 2222 get Item(in long n, retval IVCDPropertyElement** ppItem)",
        L"9 1 2223 get Count(retval long* pnCount)",
        L"10 2 2224 method FindElement(in BSTR ElementID, retval IVCDPropertyElement** FoundElement)",
        L"11 3 2225 method FindInterface(in BSTR InterfacePath, retval IVCDPropertyInterface** "
        L"FoundInterface)",
    },
    {
        L"enum AbsDimFunction 2050",
        L"eAbsDimFunc_Linear = 1",
        L"eAbsDimFunc_Log = 2",
        L"eAbsDimFunc_Other = 3",
    },
    {
        L"IBSTRCollection {99B44939-BFE1-4083-ADA1-BE703F4B8E00} : IDispatch 2100",
        L"7 -4 2101 get _NewEnum(retval IUnknown** ppEnum)",
        L"8 0 2102 get Item(in long n, retval BSTR* pItem)",
        L"9 1 2103 get Count(retval long* pnCount)",
        L"10 2 2104 method FindItem(in BSTR Item, retval long* Index)",
    },
    {
        L"IVCDCategoryMap {99B44939-BFE1-4083-ADA1-BE703F4B8E01} : IDispatch 2150",
        L"7 0 2151 get Categories(retval IBSTRCollection** Collection)",
        L"8 1 2152 get ItemsInCategory(in BSTR Category, retval IBSTRCollection** Collection)",
    },
    {
        L"IVCDPropertyItems {99B44938-BFE1-4083-ADA1-BE703F4B8E00} : IDispatch 2240",
        L"7 -4 2241 get _NewEnum(retval IUnknown** ppEnum)",
        L"8 0 2242 get Item(in long n, retval IVCDPropertyItem** ppItem)",
        L"9 1 2243 get Count(retval long* pnCount)",
        L"10 2 2244 hidden method Add(in IVCDPropertyItem* pItem)",
        L"11 3 2245 method Update()",
        L"12 4 2246 method Save(retval BSTR* SavedProperties)",
        L"13 5 2247 method Load(in BSTR LoadString)",
        L"14 6 2248 get Supported(in BSTR ItemName, retval VARIANT_BOOL* pVal)",
        L"15 7 2249 method FindItem(in BSTR ItemID, retval IVCDPropertyItem** FoundItem)",
        L"16 8 2250 method FindElement(in BSTR ElementPath, retval IVCDPropertyElement** FoundElement)",
        L"17 9 2251 method FindInterface(in BSTR InterfacePath, retval IVCDPropertyInterface** "
        L"FoundInterface)",
        L"18 10 2252 get CategoryMap(retval IVCDCategoryMap** ppMap)",
    },
    {
        L"IVCDRangeProperty {99B44940-BFE1-4083-ADA1-BE703F4B8E03} : IVCDPropertyInterface 2260",
        L"13 11 2261 get Value(retval long* pVal)",
        L"14 11 2261 put Value(in long)",
        L"15 12 2262 get RangeMin(retval long* pMin)",
        L"16 13 2263 get RangeMax(retval long* pMax)",
        L"17 14 2264 get Default(retval long* pDef)",
        L"18 15 2265 get Delta(retval long* pDelta)",
    },
    {
        L"IVCDSwitchProperty {99B44940-BFE1-4083-ADA1-BE703F4B8E04} : IVCDPropertyInterface 2270",
        L"13 11 2271 get Switch(retval VARIANT_BOOL* pVal)",
        L"14 11 2271 put Switch(in VARIANT_BOOL)",
    },
    {
        L"IVCDButtonProperty {99B44940-BFE1-4083-ADA1-BE703F4B8E05} : IVCDPropertyInterface 2280",
        L"13 11 2281 method Push()",
    },
    {
        L"IVCDMapStringsProperty {99B44940-BFE1-4083-ADA1-BE703F4B8E06} : IVCDRangeProperty 2290",
        L"19 16 2291 get Strings(retval IBSTRCollection** pVal)",
        L"20 17 2292 get String(retval BSTR* String)",
        L"21 17 2292 put String(in BSTR)",
    },
    {
        L"IVCDAbsoluteValueProperty {99B44940-BFE1-4083-ADA1-BE703F4B8E08} : IVCDPropertyInterface 2300",
        L"13 11 2301 get Value(retval double* CurrentValue)",
        L"14 11 2301 put Value(in double)",
        L"15 12 2302 get RangeMin(retval double* MinValue)",
        L"16 13 2303 get RangeMax(retval double* MaxValue)",
        L"17 14 2304 get Default(retval double* DefaultValue)",
        L"18 15 2305 get DimType(retval BSTR* DimensionType)",
        L"19 16 2306 get DimFunction(retval AbsDimFunction* DimensionFunction)",
    },
};

// A description that `owner` lends out until it is given back.
template <class I, class T, class... Index>
auto borrow(I& owner, auto get, void (I::*release)(T*), Index... index) {
    T* lent = nullptr;
    if (FAILED((owner.*get)(index..., &lent))) {
        throw std::runtime_error("the type library gives no description");
    }
    const auto giveBack = [&owner, release](T* description) { (owner.*release)(description); };
    return std::unique_ptr<T, decltype(giveBack)>(lent, giveBack);
}

// Of a member, or of the type or library itself. None of them has a help string or a help file.
std::pair<std::wstring, DWORD> nameAndHelpContext(auto& owner, MEMBERID member = MEMBERID_NIL) {
    tBstr name;
    tBstr helpString;
    tBstr helpFile;
    DWORD context = 0;
    EXPECT_EQ(owner.GetDocumentation(member, name.put(), helpString.put(), &context, helpFile.put()), S_OK);
    EXPECT_FALSE(helpString || helpFile);
    return {toText(name.get()), context};
}

tComPtr<ITypeInfo> referenced(ITypeInfo& type, HREFTYPE reference) {
    tComPtr<ITypeInfo> other;
    if (FAILED(type.GetRefTypeInfo(reference, other.put()))) {
        throw std::runtime_error("a reference of the type library leads nowhere");
    }
    return other;
}

// Index -1 is the other half of a dual interface.
tComPtr<ITypeInfo> implemented(ITypeInfo& type, int index) {
    HREFTYPE reference = 0;
    EXPECT_EQ(type.GetRefTypeOfImplType(index, &reference), S_OK);
    return referenced(type, reference);
}

std::wstring nameOf(ITypeInfo& type) {
    tBstr name;
    type.GetDocumentation(MEMBERID_NIL, name.put(), nullptr, nullptr, nullptr);
    return toText(name.get());
}

std::wstring describe(ITypeInfo& type, const TYPEDESC& value) {
    static const std::map<VARTYPE, std::wstring> kNames{{VT_I4, L"long"},
                                                        {VT_R8, L"double"},
                                                        {VT_BSTR, L"BSTR"},
                                                        {VT_BOOL, L"VARIANT_BOOL"},
                                                        {VT_UNKNOWN, L"IUnknown*"}};
    return value.vt == VT_PTR           ? describe(type, *value.lptdesc) + L"*"
           : value.vt == VT_USERDEFINED ? nameOf(*referenced(type, value.hreftype))
                                        : kNames.at(value.vt);
}

std::wstring describe(ITypeInfo& type, const FUNCDESC& function) {
    static const std::map<int, std::wstring> kFlags{{0, L""}, {FUNCFLAG_FHIDDEN, L"hidden "}};
    static const std::map<int, std::wstring> kKinds{
        {INVOKE_FUNC, L"method "}, {INVOKE_PROPERTYGET, L"get "}, {INVOKE_PROPERTYPUT, L"put "}};
    static const std::map<int, std::wstring> kDirections{
        {PARAMFLAG_NONE, L""}, {PARAMFLAG_FIN, L"in "}, {PARAMFLAG_FOUT | PARAMFLAG_FRETVAL, L"retval "}};
    EXPECT_EQ(function.elemdescFunc.tdesc.vt, VT_HRESULT);
    EXPECT_EQ(function.callconv, CC_STDCALL);

    BSTR rawNames[3]{};
    UINT count = 0;
    type.GetNames(function.memid, rawNames, std::size(rawNames), &count);
    const tBstr names[]{tBstr(rawNames[0]), tBstr(rawNames[1]), tBstr(rawNames[2])};

    const auto [name, helpContext] = nameAndHelpContext(type, function.memid);
    std::wstring line = concat(function.oVft / sizeof(void*), L" ", function.memid, L" ", helpContext, L" ",
                               kFlags.at(function.wFuncFlags), kKinds.at(function.invkind), name, L"(");
    for (int i = 0; i < function.cParams; ++i) {
        const ELEMDESC& parameter = function.lprgelemdescParam[i];
        line += concat(i > 0 ? L", " : L"", kDirections.at(parameter.paramdesc.wParamFlags),
                       describe(type, parameter.tdesc));
        // The names that come with a put are those of its get.
        if (function.invkind != INVOKE_PROPERTYPUT) {
            line += concat(L" ", names[i + 1].get());
        }
    }
    return line + L")";
}

tLines describe(ITypeInfo& type) {
    const auto attributes = borrow(type, &ITypeInfo::GetTypeAttr, &ITypeInfo::ReleaseTypeAttr);
    const auto [name, helpContext] = nameAndHelpContext(type);
    EXPECT_EQ(attributes->wMajorVerNum + attributes->wMinorVerNum, 0);

    if (attributes->typekind == TKIND_ENUM) {
        EXPECT_EQ(attributes->cbSizeInstance, 4U);
        tLines lines{concat(L"enum ", name, L" ", helpContext)};
        for (UINT i = 0; i < attributes->cVars; ++i) {
            const auto constant = borrow(type, &ITypeInfo::GetVarDesc, &ITypeInfo::ReleaseVarDesc, i);
            lines.push_back(
                concat(nameAndHelpContext(type, constant->memid).first, L" = ", constant->lpvarValue->lVal));
        }
        return lines;
    }

    const auto slots = implemented(type, -1);
    const auto slotAttributes = borrow(*slots, &ITypeInfo::GetTypeAttr, &ITypeInfo::ReleaseTypeAttr);
    EXPECT_EQ(slotAttributes->wTypeFlags, TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE);
    tLines lines{
        concat(name, L" ", attributes->guid, L" : ", nameOf(*implemented(*slots, 0)), L" ", helpContext)};
    for (UINT i = 0; i < slotAttributes->cFuncs; ++i) {
        lines.push_back(
            describe(*slots, *borrow(*slots, &ITypeInfo::GetFuncDesc, &ITypeInfo::ReleaseFuncDesc, i)));
    }
    return lines;
}

TEST(TypeLibrary, InTheDllIsThePublishedContract) {
    tComPtr<ITypeLib> library;
    ASSERT_EQ(LoadTypeLibEx((binaryFolder() / "Morvane.dll").c_str(), REGKIND_NONE, library.put()), S_OK);

    const auto attributes = borrow(*library, &ITypeLib::GetLibAttr, &ITypeLib::ReleaseTLibAttr);
    EXPECT_EQ(concat(nameAndHelpContext(*library).first, L" ", attributes->guid, L" ",
                     attributes->wMajorVerNum, L".", attributes->wMinorVerNum),
              L"Morvane {99B44938-BFE0-4083-ADA1-BE703F4B8DFF} 1.0");
    EXPECT_EQ(attributes->lcid, 0x409U);
    EXPECT_EQ(attributes->syskind, SYS_WIN64);

    EXPECT_EQ(library->GetTypeInfoCount(), kTypes.size());
    for (UINT index = 0; index < kTypes.size(); ++index) {
        tComPtr<ITypeInfo> type;
        ASSERT_EQ(library->GetTypeInfo(index, type.put()), S_OK);
        EXPECT_EQ(describe(*type), kTypes[index]);
    }
}

}  // namespace
