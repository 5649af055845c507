# The program carries none of the C++ library's locale machinery (std::locale, its facets, codecvt):
# linked statically it weighs about 600 KB, more than the rest of the program, and a single use of
# std::filesystem::path, iostreams or a stream-based conversion brings all of it in. Read from the
# symbols of the unstripped program, so that the failure names what came in. Run on the build
# machine:
#
#     cmake -DPROGRAM=.../vorlin-desktop.exe -DNM=... -P windows_locale_test.cmake

execute_process(COMMAND "${NM}" -C "${PROGRAM}" RESULT_VARIABLE status OUTPUT_VARIABLE symbols ERROR_VARIABLE error)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "FAILED: ${NM} cannot read ${PROGRAM}: ${error}")
endif()
# The symbols were read at all: the program's own entry point is among them.
if(NOT symbols MATCHES "wWinMain")
    message(FATAL_ERROR "FAILED: no symbols read from ${PROGRAM}; is it stripped?")
endif()
string(REGEX MATCHALL "[^\n]*std::(__cxx11::)?(locale|codecvt|__codecvt|ctype|numpunct|moneypunct|ios_base)[^\n]*" found
       "${symbols}")
if(found)
    list(LENGTH found count)
    list(SUBLIST found 0 10 first)
    list(JOIN first "\n  " first)
    message(FATAL_ERROR "FAILED: ${PROGRAM} holds ${count} symbols of the C++ library's locale machinery, "
                        "among them:\n  ${first}")
endif()
message(STATUS "passed: no locale machinery in ${PROGRAM}")
