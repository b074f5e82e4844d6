#include "dsbase/BaseInputPin.h"
#include "tests/support/LibraryTest.h"
#include "win32/Strings.h"

namespace {

// A filter with one input pin of the given name.
class CNamedPinFilter final : public CBaseFilter {
public:
    class CPin final : public CBaseInputPin {
    public:
        using CBaseInputPin::CBaseInputPin;
        HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }

    private:
        HRESULT processSample(IMediaSample*) override { return S_OK; }
    };

    explicit CNamedPinFilter(std::wstring name) : CBaseFilter(nullptr, GUID_NULL), name_(std::move(name)) {}
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int index) override { return index == 0 ? &pin : nullptr; }

private:
    const std::wstring name_;  // the pin keeps a view of it

public:
    CPin pin{*this, name_};
};

using Names = CIsolatedTest;

// Filter names are cut in the same way; the wrapper tests show that with a name that the graph gives.
TEST_F(Names, APinNameIsCutBetweenWholeCharacters) {
    const std::wstring pair = L"\xD83D\xDE00";
    const std::pair<std::wstring, size_t> cases[] = {
        {std::wstring(126, L'a') + pair, 126},
        {std::wstring(125, L'a') + pair + L"b", 127},
    };
    for (const auto& [name, kept] : cases) {
        const auto filter = makeObject<CNamedPinFilter>(name);
        PIN_INFO info{};
        ASSERT_EQ(filter->pin.QueryPinInfo(&info), S_OK);
        adopt(info.pFilter);
        EXPECT_EQ(std::wstring(info.achName), name.substr(0, kept));
    }
}

TEST_F(Names, APinsIdIsItsNameAndAnEmptyOneIsATextToo) {
    for (const std::wstring name : {L"", L"In", L"\xD83D\xDE00"}) {
        const auto filter = makeObject<CNamedPinFilter>(name);
        wchar_t* id = nullptr;
        ASSERT_EQ(filter->pin.QueryId(&id), S_OK);
        ASSERT_NE(id, nullptr);
        EXPECT_EQ(win32_utils::adoptString(id), name);
    }
}

}  // namespace
