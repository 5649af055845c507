# The ZIP a Windows user downloads, made by cpack from this build into a folder of the test's own:
# one folder named as the ZIP holding exactly vorlin-desktop.exe, README.md and LICENSE, the
# program stripped and at most 500 KB. Run on the build machine, not under Wine:
#
#     cmake -DCPACK=... -DBUILD=... -DSOURCE=... -DVERSION=... -DOBJDUMP=... -P windows_zip_test.cmake

string(RANDOM LENGTH 8 suffix)
set(work "${BUILD}/windows-zip-test.${suffix}")

function(fail message)
    file(REMOVE_RECURSE "${work}")
    message(FATAL_ERROR "FAILED: ${message}")
endfunction()

execute_process(COMMAND "${CPACK}" --config "${BUILD}/CPackConfig.cmake" -B "${work}/package"
                RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT status EQUAL 0)
    fail("cpack fails:\n${log}")
endif()

set(top "vorlin-desktop-${VERSION}-windows-x86_64")
file(GLOB zips RELATIVE "${work}/package" "${work}/package/*.zip")
if(NOT zips STREQUAL "${top}.zip")
    fail("expected ${top}.zip, cpack made: ${zips}")
endif()
set(zip "${work}/package/${top}.zip")

# What the ZIP lists: the top folder itself may be listed; every file lies in it.
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar tf "${zip}" RESULT_VARIABLE status OUTPUT_VARIABLE listing)
if(NOT status EQUAL 0)
    fail("cannot list ${zip}")
endif()
string(REPLACE "\n" ";" entries "${listing}")
set(files "")
foreach(entry IN LISTS entries)
    if(entry STREQUAL "" OR entry STREQUAL "${top}/")
        continue()
    endif()
    list(APPEND files "${entry}")
endforeach()
list(SORT files)
set(expected "${top}/LICENSE;${top}/README.md;${top}/vorlin-desktop.exe")
if(NOT files STREQUAL expected)
    fail("the ZIP holds\n  ${files}\nnot\n  ${expected}")
endif()

file(ARCHIVE_EXTRACT INPUT "${zip}" DESTINATION "${work}/unpacked")
foreach(name README.md LICENSE)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${SOURCE}/${name}" "${work}/unpacked/${top}/${name}"
                    RESULT_VARIABLE differs)
    if(differs)
        fail("${name} in the ZIP is not the one in the sources")
    endif()
endforeach()

set(program "${work}/unpacked/${top}/vorlin-desktop.exe")
file(SIZE "${program}" size)
if(size GREATER 512000)
    fail("vorlin-desktop.exe is ${size} bytes, more than 500 KB")
endif()
execute_process(COMMAND "${OBJDUMP}" -h "${program}" RESULT_VARIABLE status OUTPUT_VARIABLE sections)
if(NOT status EQUAL 0)
    fail("${OBJDUMP} cannot read vorlin-desktop.exe")
endif()
if(sections MATCHES "\\.debug_[a-z]+")
    fail("vorlin-desktop.exe is not stripped: it has ${CMAKE_MATCH_0}")
endif()

file(REMOVE_RECURSE "${work}")
message(STATUS "passed: ${top}.zip holds ${files}, the program ${size} bytes")
