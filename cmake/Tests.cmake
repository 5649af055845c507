include(GoogleTest)

# One test executable and its GoogleTest cases:
#
#     vorlin_add_test(NAME [SOURCES file...] [LIBRARIES library...] [OWN_MAIN] [QT]
#                     [NO_PRETTY_VALUES] [AS_ONE_TEST] [PROPERTIES property value...])
#
# SOURCES defaults to NAME.cpp. Its main() is GoogleTest's unless OWN_MAIN says a library brings one.
# QT tests use Qt's widgets and draw offscreen, without a display. NO_PRETTY_VALUES names the cases by number (as
# gtest_discover_tests does). AS_ONE_TEST runs all its cases as one test, as the Windows build does
# with the Linux build's large tables, so that Wine starts once for them. PROPERTIES are the cases'
# test properties.
function(vorlin_add_test name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "OWN_MAIN;QT;NO_PRETTY_VALUES;AS_ONE_TEST" "" "SOURCES;LIBRARIES;PROPERTIES")
    if(NOT arg_SOURCES)
        set(arg_SOURCES ${name}.cpp)
    endif()
    add_executable(${name} ${arg_SOURCES})
    target_link_libraries(${name} PRIVATE ${arg_LIBRARIES})
    if(arg_OWN_MAIN)
        target_link_libraries(${name} PRIVATE GTest::gtest)
    else()
        target_link_libraries(${name} PRIVATE GTest::gtest_main)
    endif()
    if(arg_QT)
        list(APPEND arg_PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
    endif()
    vorlin_use_test_headers(${name} ${arg_QT} "${arg_LIBRARIES}")
    if(arg_AS_ONE_TEST)
        add_test(NAME ${name} COMMAND ${name})
        if(arg_PROPERTIES)
            set_tests_properties(${name} PROPERTIES ${arg_PROPERTIES})
        endif()
        return()
    endif()
    # Under Wine the first start of a prefix can take longer than CTest's usual 5 s.
    set(discovery DISCOVERY_TIMEOUT 60)
    if(arg_NO_PRETTY_VALUES)
        list(APPEND discovery NO_PRETTY_VALUES)
    endif()
    if(arg_PROPERTIES)
        gtest_discover_tests(${name} ${discovery} PROPERTIES ${arg_PROPERTIES})
    else()
        gtest_discover_tests(${name} ${discovery})
    endif()
endfunction()

# GoogleTest's headers (and Qt's, for widget tests) are parsed once for all tests, into a
# precompiled header that vorlin_add_test_headers makes where the build has them. A precompiled
# header is taken only with the flags it was made with, and Qt's code is built position-independent:
# a test with Qt widgets gets the Qt one (vorlin_qt_test_headers), a test without Qt the plain one
# (vorlin_test_headers), and one with only part of Qt none.
function(vorlin_add_test_headers name)
    add_library(${name} OBJECT ${PROJECT_SOURCE_DIR}/tests/support/PrecompiledHeaders.cpp)
    target_link_libraries(${name} PRIVATE GTest::gtest ${ARGN})
    set(headers <gtest/gtest.h> <algorithm> <chrono> <cstdint> <filesystem> <fstream> <functional> <memory>
                <optional> <string> <vector>)
    if(ARGN)
        list(APPEND headers <QtWidgets>)
    endif()
    target_precompile_headers(${name} PRIVATE ${headers})
endfunction()

function(vorlin_use_test_headers name qt libraries)
    list(FILTER libraries INCLUDE REGEX "^Qt6::")
    if(qt AND TARGET vorlin_qt_test_headers)
        target_precompile_headers(${name} REUSE_FROM vorlin_qt_test_headers)
    elseif(NOT qt AND NOT libraries AND TARGET vorlin_test_headers)
        target_precompile_headers(${name} REUSE_FROM vorlin_test_headers)
    endif()
endfunction()
