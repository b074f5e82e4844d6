/*
 * Runs a VBScript over the collection of settings, so that enumeration, default members and
 * assignments go through IDispatch as they do for script clients. CScriptSite gives the engine the
 * collection as a named item and turns script errors into test failures. The script gathers what
 * it sees in one variable, which is read afterwards and compared, and the simulated camera shows
 * what the script's assignments did.
 */
#include <windows.h>
#include <dshow.h>
#include <activscp.h>

#include "tests/vnbase/property/PropertyTest.h"
#include "win32/Variant.h"

namespace {

using Script = CLibraryTest;

// Hands the script one object, and collects its errors.
class CScriptSite final : public CImplements<CUnknown, IActiveScriptSite> {
public:
    explicit CScriptSite(tComPtr<IUnknown> object) : object_(std::move(object)) {}

    HRESULT GetItemInfo(LPCOLESTR, DWORD wanted, IUnknown** object, ITypeInfo**) override {
        // Hands out a reference of the engine's own. A request for type information, alone or
        // together with the object, is refused.
        return wanted == SCRIPTINFO_IUNKNOWN ? storeResult(object, object_.share()) : E_NOTIMPL;
    }
    // Fails the running test; the S_OK tells the engine that the error has been dealt with.
    HRESULT OnScriptError(IActiveScriptError* error) override {
        ULONG line = 0;
        error->GetSourcePosition(nullptr, &line, nullptr);
        ADD_FAILURE() << "error in line " << line << " of the script";
        return S_OK;
    }
    // With this answer the engine falls back on the system's locale.
    HRESULT GetLCID(LCID*) override { return E_NOTIMPL; }
    HRESULT GetDocVersionString(BSTR*) override { return E_NOTIMPL; }
    HRESULT OnScriptTerminate(const VARIANT*, const EXCEPINFO*) override { return S_OK; }
    HRESULT OnStateChange(SCRIPTSTATE) override { return S_OK; }
    HRESULT OnEnterScript() override { return S_OK; }
    HRESULT OnLeaveScript() override { return S_OK; }

private:
    const tComPtr<IUnknown> object_;
};

// Runs a VBScript that knows `items` by that name, and gives back its variable "report".
void runScript(const tItems& items, const wchar_t* code, CVariant& report) {
    // The ASSERT macros return without a value, so this function must be void and the result
    // leaves through the last parameter, which stays untouched when a step before fails.
    CLSID language{};
    tComPtr<IActiveScript> engine;
    ASSERT_EQ(CLSIDFromProgID(L"VBScript", &language), S_OK);
    ASSERT_EQ(createInstance(language, engine), S_OK);
    const auto parser = queryInterface<IActiveScriptParse>(engine);
    ASSERT_EQ(parser->InitNew(), S_OK);
    ASSERT_EQ(engine->SetScriptSite(makeObject<CScriptSite>(items).get()), S_OK);
    EXPECT_EQ(engine->AddNamedItem(L"items", SCRIPTITEM_ISVISIBLE), S_OK);
    EXPECT_EQ(engine->SetScriptState(SCRIPTSTATE_STARTED), S_OK);
    EXPECT_EQ(parser->ParseScriptText(code, nullptr, nullptr, nullptr, 0, 0, 0, nullptr, nullptr), S_OK);
    // The code above ran as statements and left its global variable in the engine. This second
    // text is evaluated as an expression, which is how the value gets out.
    EXPECT_EQ(parser->ParseScriptText(L"report", nullptr, nullptr, nullptr, 0, 0, SCRIPTTEXT_ISEXPRESSION,
                                      &report, nullptr),
              S_OK);
    // Makes the engine let go of the site and the collection, and has to come last, since the
    // engine can't evaluate anything afterwards.
    engine->Close();
}

TEST_F(Script, WalksFindsReadsAndSets) {
    sFullCamera rig;
    CVariant report;
    runScript(rig.open(), LR"(
        Dim report, item, element, itf, category, saved
        For Each item In items
            If item.Name = "Gain" Or item.Name = "Trigger" Then
                For Each element In item.Elements
                    For Each itf In element
                        report = report & itf.Parent.Parent.Name & "/" & element.Name & " "
                    Next
                Next
            End If
        Next
        For Each category In items.CategoryMap.Categories
            report = report & category & "=" & items.CategoryMap.ItemsInCategory(category).Count & " "
        Next

        Set itf = items.FindInterface(items.Item(1).ItemID & ":Value")
        report = report & itf.Value & " of " & itf.RangeMax
        itf.Value = itf.Value + 2
        saved = items.Save()
        itf.Value = 0
        items.Load saved

        Set itf = items.FindInterface("{90D5702E-E43B-4366-AAEB-7A7A10B448B4}:Auto")
        itf.Switch = True
        If items.FindInterface(items.Item(1).ItemID & ":Auto") Is Nothing Then report = report & ", no Auto"
    )",
              report);

    // Must stop the test on any other type, because bstrVal is meaningful for VT_BSTR alone.
    ASSERT_EQ(report.vt, VT_BSTR);
    // Trigger/Enable appears twice because the walk goes by interface, and that element has two.
    // The category counts add up to 20 items.
    EXPECT_STREQ(report.bstrVal, L"Gain/Value Gain/Auto Trigger/Enable Trigger/Enable "
                                 "Color=4 Device=3 Exposure=4 Image=3 Lens=3 Pan/Tilt=3 128 of 255, no Auto");
    // The script read 128, set 130, saved, set 0 and loaded the text, which brought 130 back.
    EXPECT_EQ(rig.settings.procAmp[VideoProcAmp_Brightness].value, 130);
    EXPECT_EQ(rig.settings.cameraControl[CameraControl_Exposure].flags, rig::CCameraSettings::kAuto);
}

}  // namespace
