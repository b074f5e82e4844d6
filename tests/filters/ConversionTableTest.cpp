/*
 * Checks how a routine is picked from a table entry for a frame's size and a permitted level, and
 * how that level follows the registry once it is refreshed.
 */
#include "filters/ConversionTable.h"
#include "filters/OptimisationLevel.h"
#include "tests/support/LibraryTest.h"

using namespace filterutils;

namespace {

using ConversionTable = CIsolatedTest;

TEST_F(ConversionTable, TheHighestPermittedLevelThatSuitsTheFrameIsChosen) {
    constexpr tConverter kAny = [](const uint8_t*, uint8_t*, uint32_t, int32_t) {};
    // A slot holds a routine, the number that the width must be a multiple of, and whether a
    // negative height suits it. The choice falls from the level downwards: width 6 at level 3
    // fails on 8, passes the empty slot, fails on 4 and ends at slot 0.
    const sConversionEntry entry{GUID_NULL, {{{kAny, 2, true}, {kAny, 4, true}, {}, {kAny, 8, false}}}};
    constexpr int kNone = -1;
    constexpr struct {
        uint32_t width;
        int32_t height;
        uint32_t level;
        int chosen;
    } kCases[] = {{8, 1, 0, 0},  {8, 1, 2, 1}, {8, 1, 3, 3},    {8, 1, 0xFFFFFFFF, 3},
                  {8, -1, 3, 1}, {6, 1, 3, 0}, {7, 1, 3, kNone}};
    for (const auto& [width, height, level, chosen] : kCases) {
        EXPECT_EQ(selectConversionRoutine(entry, width, height, level),
                  chosen == kNone ? nullptr : &entry.routines[chosen])
            << width << " x " << height << " at level " << level;
    }
}

TEST_F(ConversionTable, TheLevelIsTheProcessorsUnlessTheUserCapsIt) {
    refreshOptimisationLevel();
    EXPECT_EQ(getOptimisationLevel(), 3U) << "every x86-64 processor has SSE2";
    // Each expected level differs from the one in force before it (3, 0, 1, 3), or the check ahead
    // of the refresh would prove nothing.
    for (const auto& [cap, level] : {std::pair(0U, 0U), {1, 1}, {7, 3}, {0xFFFFFFFF, 0xFFFFFFFF}}) {
        setRegistryValue(kVendorKey, L"OptimisationLevel", cap);
        EXPECT_NE(getOptimisationLevel(), level) << "only a refresh reads the registry";
        refreshOptimisationLevel();
        EXPECT_EQ(getOptimisationLevel(), level);
    }
}

}  // namespace
