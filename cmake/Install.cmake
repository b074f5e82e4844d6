# What a front end or a plug-in module needs: find_package(Morvane) then gives Morvane::Morvane, the DLL with its
# public headers, and Morvane::vnbase, the static base library.
include(CMakePackageConfigHelpers)
include(GNUInstallDirs)

set(headers ${CMAKE_INSTALL_INCLUDEDIR}/morvane)
set(package ${CMAKE_INSTALL_LIBDIR}/cmake/Morvane)

install(TARGETS Morvane api win32 dsbase vnbase tinyxml EXPORT Morvane
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}/morvane
    INCLUDES DESTINATION ${headers})
install(DIRECTORY core/win32 core/dsbase core/vnbase ${PROJECT_BINARY_DIR}/generated/vnbase
    DESTINATION ${headers} FILES_MATCHING PATTERN *.h)

install(EXPORT Morvane NAMESPACE Morvane:: FILE MorvaneConfig.cmake DESTINATION ${package})
write_basic_package_version_file(MorvaneConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/MorvaneConfigVersion.cmake DESTINATION ${package})
