#include <gtest/gtest.h>

#include "rig/Registration.h"
#include "win32/Apartment.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const CApartment apartment;
    rig::CListedFilter::purge();
    return RUN_ALL_TESTS();
}
