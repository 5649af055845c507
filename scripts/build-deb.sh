#!/usr/bin/env bash
# Makes the Debian package: installs what is missing, builds the program into build-package/ (or
# the folder given) as a release with Debian's hardening flags and without the tests, as a packager
# builds it, and packs it with `cpack -G DEB`. Prints the package's path as its last line.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build-package}
scripts/install-deps.sh
# The flags are taken when the folder is first configured.
CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
    cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DVORLIN_BUILD_TESTS=OFF \
          -DCMAKE_COMPILE_WARNING_AS_ERROR=ON > /dev/null
cmake --build "$build_dir" -j "$(nproc)"
rm -f "$build_dir"/package/*.deb
cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$build_dir/package" > /dev/null
ls "$(pwd)/$build_dir"/package/*.deb
