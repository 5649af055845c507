#!/usr/bin/env bash
# Builds the Windows parts of Vorlin Desktop with their tests (MinGW-w64, cmake/mingw-w64.cmake) into
# build-windows/ (or the folder given), and runs the tests under Wine in that folder's own Wine
# prefix, without a display. Further arguments go to CMake.
set -euo pipefail
cd "$(dirname "$0")/.."

# MinGW-w64 with POSIX threads (C++ threads and <mutex>), and Wine for 64-bit programs: `wine64`
# runs them, `wine` brings the wine, wineboot and wineserver commands.
scripts/install-deps.sh g++-mingw-w64-x86-64-posix wine64 wine fonts-wine

build_dir=${1:-build-windows}
shift || true

echo "== Windows build (MinGW-w64), tests under Wine"
started=$SECONDS
# Optimised for size, as scripts/build-windows.sh builds the program that is shipped: the tests and
# the ZIP test what a desk runs.
cmake -S . -B "$build_dir" --toolchain cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON "$@" > /dev/null
# Listing each executable's tests starts Wine; the first start makes the Wine prefix (about 20 s).
cmake --build "$build_dir" -j "$(nproc)"
echo "   built in $((SECONDS - started)) s"
started=$SECONDS
ctest --test-dir "$build_dir" -j "$(nproc)" --output-on-failure
echo "   tested in $((SECONDS - started)) s"
