#include "tests/support/LibraryTest.h"
#include "vnbase/automation/TypeLib.h"
#include "vnbase/error/Errors.h"

using namespace vnbase;
using hvn_morvane::raise_morvaneerror;

namespace {

const unsigned short* utf16(const wchar_t* text) {
    return reinterpret_cast<const unsigned short*>(text);
}

template <class Call>
tComPtr<IDShowError> keepErrorOf(Call call) {
    try {
        call();
    } catch (IDShowError& error) {
        return adopt(error.clone());
    }
    return nullptr;
}

TEST(Errors, AChainRaisedInTheLibraryOutlivesItsCatchClausesAndRendersOutermostFirst) {
    const auto middle = keepErrorOf([] {
        try {
            raise_morvaneerror(nullptr, 1, "ab", 10, nullptr);
        } catch (IDShowError& cause) {
            raise_morvaneerror(utf16(L"middle"), 2, "Gr\xC3\xBCn", 20, cause);
        }
    });
    const auto outer =
        keepErrorOf([&] { raise_morvaneerror(utf16(L"outer"), 0x70001, "Top", 30, middle.get()); });
    ASSERT_TRUE(outer);
    EXPECT_EQ(outer->getCode(), 0x70001U);
    EXPECT_EQ(adopt(outer->getInnerError()), middle);
    EXPECT_EQ(adopt(middle->getInnerError())->getMessage(), nullptr);
    EXPECT_FALSE(queryInterface<IPersist>(outer));

    EXPECT_EQ(formatError(outer.get(), true, true),
              L"Error = outer\nIn file : \"Top\" at line : 30\n\n"
              L"Error = middle\nIn file : \"Gr\u00FCn\" at line : 20\n\n"
              L"Error = \n\n");
    EXPECT_EQ(formatError(outer.get(), true, false), L"Error = outer\n\nError = middle\n\nError = \n\n");
    EXPECT_EQ(formatError(outer.get(), false, true), L"Error = outer\nIn file : \"Top\" at line : 30\n\n");
    EXPECT_EQ(formatError(outer.get(), false, false), L"Error = outer\n\n");
    EXPECT_EQ(formatError(nullptr, true, true), L"");
}

TEST(Errors, AFileWithoutATypeLibraryIsNamed) {
    EXPECT_TRUE(contains(
        raisedBy([] { CTypeLib(L"C:\\none.dll"); }),
        "0 DispatchImpl:182 Loading a TLB from a resource file failed.The file \"C:\\none.dll\" does either "
        "not exist or does not contain a type library. COM Error = Error: 0x8"));
}

}  // namespace
