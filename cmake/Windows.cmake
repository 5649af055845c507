# The Windows build (cross-built with cmake/mingw-w64.cmake): the portable libraries and the Win32
# layer beside them, and their tests, which run under Wine. Each folder's CMakeLists.txt picks its
# ...Win32.cpp files where the Linux build takes the ...Posix.cpp ones.

add_compile_options(-Wall -Wextra)
# Text crosses every Win32 call as UTF-16: the W functions, never the ANSI code page's.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)

# The settings file lives beside the executable, so keep the executables at the top of the build.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

add_subdirectory(platform)
add_subdirectory(profile)
add_subdirectory(serial)
add_subdirectory(link)
add_subdirectory(desk)
add_subdirectory(win32)
include(packaging/PackageWindows.cmake)

if(VORLIN_BUILD_TESTS)
    enable_testing()
    add_subdirectory(tests/win32)
endif()

if(VORLIN_BUILD_BENCH)
    add_subdirectory(bench)
endif()
