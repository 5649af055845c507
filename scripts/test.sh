#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once built by GCC with AddressSanitizer
# and UndefinedBehaviorSanitizer, where any finding fails the run, once built by Clang as a release
# with Debian's hardening flags (as a packager builds it), and then the Windows build's tests under
# Wine (scripts/test-windows.sh).
#
# The sanitized build is the one GCC build and a debug build (assertions on), at -Og: GCC's level
# for debugging, at which its warnings that need optimisation (a value that may be used
# uninitialized, ...) still stop the build, in about 60 % of -O1's time. Its debug information is
# what the sanitizers' reports need (-g1). The Clang release leaves out the debug information a
# packager would split off: it changes no check, only the time taken.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

# The widget tests draw offscreen; no display is needed.
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}

# Tests that share something (a file, an install) say so with RESOURCE_LOCK, so they may run side
# by side.
run_tests() {
    local started=$SECONDS
    ctest --test-dir "$1" -j "$(nproc)" --output-on-failure
    echo "   tested in $((SECONDS - started)) s"
}
build() {
    local started=$SECONDS
    scripts/build.sh "$@"
    echo "   built in $((SECONDS - started)) s"
}

echo "== Tests built by GCC, under AddressSanitizer and UndefinedBehaviorSanitizer"
build build-sanitize -DVORLIN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-Og -g1"
(
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:suppressions=$PWD/tests/sanitizer/asan.supp
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    export LSAN_OPTIONS=suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0
    run_tests build-sanitize
)

echo "== Tests built by Clang as a release, with Debian's hardening flags"
CXX=clang++ \
    CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS | sed 's/\(^\| \)-g\( \|$\)/ /')" \
    LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
    build build-clang-release -DCMAKE_BUILD_TYPE=Release
run_tests build-clang-release

scripts/test-windows.sh
