file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK}/prefix
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR}/consumer -B ${WORK}/build -G ${GENERATOR}
        -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -DCMAKE_PREFIX_PATH=${WORK}/prefix
        -DCMAKE_RUNTIME_OUTPUT_DIRECTORY=${WORK}/prefix/bin -DCMAKE_LIBRARY_OUTPUT_DIRECTORY=${WORK}/prefix/bin
    COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/build COMMAND_ERROR_IS_FATAL ANY)

# Without the rig there is no camera, and the example has to say so.
execute_process(COMMAND ${EMULATOR} ${WORK}/prefix/bin/capture.exe WORKING_DIRECTORY ${WORK}
    RESULT_VARIABLE exit_code ERROR_VARIABLE errors)
if(NOT exit_code EQUAL 1 OR NOT errors MATCHES "There is no camera on this machine")
    message(FATAL_ERROR "The example ended with ${exit_code} and said: ${errors}")
endif()

# The example plug-in, built as the README says and put beside the installed library, binds and makes its object.
execute_process(COMMAND ${EMULATOR} ${WORK}/prefix/bin/use_plugin.exe WORKING_DIRECTORY ${WORK}
    RESULT_VARIABLE exit_code ERROR_VARIABLE errors)
if(NOT exit_code EQUAL 0)
    message(FATAL_ERROR "The plug-in example ended with ${exit_code} and said: ${errors}")
endif()
