# How every module that links vnbase (the library and each plug-in) links its C++ runtime. A module carries its
# own runtime, so that it needs only system DLLs, and gives back what that runtime takes from the process when
# its file is freed (core/vnbase/module/RuntimeRelease.cpp); a plug-in file may be loaded and freed many times
# in one process. The thread library in the runtime never frees its records of threads, nor the runtime its
# thread-local variables for a thread that goes on, so every module links a copy of those two whose allocations
# go to a heap of the module's own, which ends with the file.
#
# morvane_link_module_runtime(TARGET) makes that copy and gives TARGET the link options that bring it, and the
# release, into everything that links TARGET.
include(GNUInstallDirs)

function(morvane_link_module_runtime target)
    foreach(library winpthread gcc_eh)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=lib${library}.a
            OUTPUT_VARIABLE ${library}_archive OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
    set(module_threads ${PROJECT_BINARY_DIR}/lib/libvnthreads.a)
    set(redefined)
    foreach(function malloc calloc realloc free strdup)
        list(APPEND redefined --redefine-sym ${function}=vnThreadLibrary_${function})
    endforeach()
    list(APPEND redefined --redefine-sym __imp_InitializeCriticalSection=vnThreadLibrary_InitializeCriticalSection)
    add_custom_command(OUTPUT ${module_threads}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/lib
        COMMAND ${CMAKE_OBJCOPY} ${redefined} ${winpthread_archive} ${module_threads}
        COMMAND ${CMAKE_AR} d ${module_threads} version.o
        COMMAND ${CMAKE_AR} x ${gcc_eh_archive} emutls.o
        COMMAND ${CMAKE_OBJCOPY} ${redefined} emutls.o
        COMMAND ${CMAKE_AR} rs ${module_threads} emutls.o
        DEPENDS ${winpthread_archive} ${gcc_eh_archive}
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} VERBATIM)
    add_custom_target(vnthreads DEPENDS ${module_threads})
    add_dependencies(${target} vnthreads)
    set_property(TARGET ${target} APPEND PROPERTY INTERFACE_LINK_DEPENDS $<BUILD_INTERFACE:${module_threads}>)
    install(FILES ${module_threads} DESTINATION ${CMAKE_INSTALL_LIBDIR}/morvane)
    set(installed_threads $<INSTALL_PREFIX>/${CMAKE_INSTALL_LIBDIR}/morvane/libvnthreads.a)
    # -u names the wrapper of TlsAlloc, which brings the file of the release into every module.
    target_link_options(${target} INTERFACE -static LINKER:--wrap=__imp_TlsAlloc LINKER:-u,__wrap___imp_TlsAlloc
        "LINKER:--whole-archive,$<BUILD_INTERFACE:${module_threads}>$<INSTALL_INTERFACE:${installed_threads}>,--no-whole-archive")
endfunction()
