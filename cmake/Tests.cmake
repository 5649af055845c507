include(GoogleTest)

# One test executable and its GoogleTest cases:
#
#     vorlin_add_test(NAME [SOURCES file...] [LIBRARIES library...] [OWN_MAIN] [QT]
#                     [NO_PRETTY_VALUES] [PROPERTIES property value...])
#
# SOURCES defaults to NAME.cpp. Its main() is GoogleTest's unless OWN_MAIN says a library brings one.
# QT tests draw offscreen, without a display. NO_PRETTY_VALUES names the cases by number (as
# gtest_discover_tests does). PROPERTIES are the cases' test properties.
function(vorlin_add_test name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "OWN_MAIN;QT;NO_PRETTY_VALUES" "" "SOURCES;LIBRARIES;PROPERTIES")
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
