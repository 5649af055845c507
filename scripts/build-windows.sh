#!/usr/bin/env bash
# Builds the Windows program, vorlin-desktop.exe: cross-built by MinGW-w64 (cmake/mingw-w64.cmake),
# optimised for size as it is shipped, stripped, in build-windows-program/dist/ with README.md and
# LICENSE beside it. Installs the compiler if it is missing; Wine is not needed to build. The last
# line printed is the path of the .exe; everything else goes to standard error.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh g++-mingw-w64-x86-64-posix >&2

build_dir=build-windows-program
cmake -S . -B "$build_dir" --toolchain cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DVORLIN_BUILD_TESTS=OFF > /dev/null
cmake --build "$build_dir" -j "$(nproc)" --target vorlin-desktop >&2
cmake --install "$build_dir" --component program --prefix "$build_dir/dist" --strip > /dev/null
echo "$PWD/$build_dir/dist/vorlin-desktop.exe"
