/*
 * Runs all tests inside one apartment and one clock, which are destroyed only after the last test.
 */
#include <gtest/gtest.h>

#include "rig/LastingClock.h"
#include "rig/Registration.h"
#include "win32/Apartment.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const CApartment apartment;
    const rig::CLastingClock clock;
    rig::CListedFilter::purge();
    return RUN_ALL_TESTS();
}
