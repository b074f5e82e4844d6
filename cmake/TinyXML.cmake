# Defines the target `tinyxml`: TinyXML 2.6 in its standard-string variant, built from the source in
# TINYXML_SOURCE_DIR or, when there is none, an installed copy for the target system.
set(TINYXML_SOURCE_DIR ${PROJECT_SOURCE_DIR}/build/tinyxml CACHE PATH "Folder that holds tinyxml.cpp")

if(EXISTS ${TINYXML_SOURCE_DIR}/tinyxml.cpp)
    add_library(tinyxml STATIC
        ${TINYXML_SOURCE_DIR}/tinyxml.cpp
        ${TINYXML_SOURCE_DIR}/tinyxmlerror.cpp
        ${TINYXML_SOURCE_DIR}/tinyxmlparser.cpp)
    target_compile_definitions(tinyxml PUBLIC TIXML_USE_STL=)
    target_include_directories(tinyxml SYSTEM PUBLIC $<BUILD_INTERFACE:${TINYXML_SOURCE_DIR}>)
else()
    find_path(TINYXML_INCLUDE_DIR tinyxml.h)
    find_library(TINYXML_LIBRARY tinyxml)
    if(NOT TINYXML_INCLUDE_DIR OR NOT TINYXML_LIBRARY)
        message(FATAL_ERROR "TinyXML was not found. Run ./run build once, or set TINYXML_SOURCE_DIR, "
                            "or set TINYXML_INCLUDE_DIR and TINYXML_LIBRARY to a MinGW-w64 build of it.")
    endif()
    add_library(tinyxml INTERFACE)
    target_compile_definitions(tinyxml INTERFACE TIXML_USE_STL=)
    target_include_directories(tinyxml SYSTEM INTERFACE $<BUILD_INTERFACE:${TINYXML_INCLUDE_DIR}>)
    target_link_libraries(tinyxml INTERFACE ${TINYXML_LIBRARY})
endif()
