execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE headers COMMAND_ERROR_IS_FATAL ANY)

# Front ends bind to these names, which encode the parameter types.
set(expected
    _ZN11hvn_morvane11InitMorvaneEv
    _ZN11hvn_morvane15ShutDownMorvaneEv
    _ZN11hvn_morvane17getMorvaneDLLRep_Ev
    _ZN11hvn_morvane17getMorvaneFactoryEv
    _ZN11hvn_morvane18raise_morvaneerrorEPKtjPKcjPN6vnbase11IDShowErrorE
    _ZN11hvn_morvane18raise_morvaneerrorEPKtjPKcjRN6vnbase11IDShowErrorE
    _ZN11hvn_morvane18testMorvaneInstallEb
    _ZN11morvane_dll16getHVNDeviceInfoERN6vnbase12IDShowFilterERNS_17sHVNVidCapDevInfoE)
string(REGEX MATCHALL "\n\t\\[ *[0-9]+\\] [A-Za-z_][A-Za-z0-9_]*" exports "${headers}")
list(TRANSFORM exports REPLACE ".* " "")
if(NOT exports STREQUAL expected)
    message(FATAL_ERROR "The exports are: ${exports}")
endif()

string(TOLOWER "${headers}" headers)
string(REGEX MATCHALL "dll name: [^\n]+" imports "${headers}")
list(FILTER imports EXCLUDE REGEX " (advapi32|kernel32|msvcrt|msvfw32|ole32|oleaut32|quartz|shell32|user32|version)\\.dll$")
if(imports)
    message(FATAL_ERROR "Not part of Windows: ${imports}")
endif()
