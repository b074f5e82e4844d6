# Defines GTest::gtest, cross-built from the source that Debian's googletest package installs.
set(GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "Folder that holds GoogleTest's source")

if(EXISTS ${GOOGLETEST_SOURCE_DIR}/googletest/src/gtest-all.cc)
    add_library(gtest STATIC EXCLUDE_FROM_ALL ${GOOGLETEST_SOURCE_DIR}/googletest/src/gtest-all.cc)
    target_include_directories(gtest SYSTEM
        PUBLIC ${GOOGLETEST_SOURCE_DIR}/googletest/include
        PRIVATE ${GOOGLETEST_SOURCE_DIR}/googletest)
    add_library(GTest::gtest ALIAS gtest)
else()
    find_package(GTest REQUIRED)
endif()
include(GoogleTest)
