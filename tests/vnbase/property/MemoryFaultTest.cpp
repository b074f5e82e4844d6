#include "tests/support/ImportFaults.h"
#include "tests/vnbase/property/PropertyTest.h"

using namespace Morvane;
using namespace vnbase;

namespace {

using ValueTextWithoutMemory = CLibraryTest;

TEST_F(ValueTextWithoutMemory, IsNoTextAndSaysSo) {
    sFullCamera rig;
    const tItems items = rig.open();
    for (const auto& setting : {find<IVCDPropertySerializer>(items, kItemGain),
                                find<IVCDPropertySerializer>(items, kItemGain, L"Auto"),
                                find<IVCDPropertySerializer>(items, kItemTrigger, L"Enable")}) {
        wchar_t untouched[] = L"x";
        wchar_t* text = untouched;
        {
            CImportFaults faults({"CoTaskMemAlloc"});
            faults.fail(0);
            EXPECT_EQ(setting->valueToString(&text), E_OUTOFMEMORY);
            EXPECT_EQ(faults.struck(), 1U);
        }
        EXPECT_EQ(text, nullptr);
        EXPECT_EQ(setting->valueToString(&text), S_OK);
        EXPECT_TRUE(tTaskMem<wchar_t>(text));
    }
}

}  // namespace
