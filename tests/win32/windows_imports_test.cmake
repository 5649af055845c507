# The program must start on every Windows its manifest names, 7 to 11: a function that an older
# Windows lacks, imported by name, keeps the program from starting at all there, before any of its
# code runs. The dpi functions of Windows 10 are looked up at run time instead; none may be imported.
# Run on the build machine:
#
#     cmake -DPROGRAM=.../vorlin-desktop.exe -DOBJDUMP=... -P windows_imports_test.cmake

execute_process(COMMAND "${OBJDUMP}" -p "${PROGRAM}" RESULT_VARIABLE status OUTPUT_VARIABLE headers)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "FAILED: ${OBJDUMP} cannot read ${PROGRAM}")
endif()
# Windows 10's per-monitor dpi functions (GetDpiForWindow, GetSystemMetricsForDpi,
# AdjustWindowRectExForDpi, SetThreadDpiAwarenessContext, ...).
string(REGEX MATCHALL "[A-Za-z]*(ForDpi|DpiFor|DpiAwareness)[A-Za-z]*" newer "${headers}")
if(newer)
    list(REMOVE_DUPLICATES newer)
    message(FATAL_ERROR "FAILED: imports what Windows 7 and 8 lack: ${newer}")
endif()
# The table was read at all: the functions every build imports are there.
if(NOT headers MATCHES "CreateWindowExW" OR NOT headers MATCHES "GetProcAddress")
    message(FATAL_ERROR "FAILED: no import table read from ${PROGRAM}")
endif()
