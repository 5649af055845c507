# Cross-builds the Windows program with MinGW-w64 (Debian's posix-thread compilers) and runs what it
# builds, the tests among them, under Wine:
#
#     cmake -S . -B build-windows --toolchain cmake/mingw-w64.cmake
#
# Everything is linked statically, so the program needs no DLL but Windows' own.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VORLIN_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VORLIN_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VORLIN_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${VORLIN_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VORLIN_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -static-libstdc++ -static-libgcc alone would still leave libwinpthread-1.dll to ship.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# Each build folder has a Wine prefix of its own, made on first use (see wine-run.sh): tests never
# touch ~/.wine, and two build folders never share a Wine session.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${CMAKE_BINARY_DIR}/wine-prefix)
