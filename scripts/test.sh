#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in a normal build, once built by Clang
# as a release with Debian's hardening flags (as a packager builds it), once built with
# AddressSanitizer and UndefinedBehaviorSanitizer, where any finding fails the run, and then the
# Windows build's tests under Wine (scripts/test-windows.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

# The widget tests draw offscreen; no display is needed.
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}

echo "== Tests"
scripts/build.sh build
ctest --test-dir build --output-on-failure

echo "== Tests built by Clang as a release, with Debian's hardening flags"
CXX=clang++ \
    CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
    scripts/build.sh build-clang-release -DCMAKE_BUILD_TYPE=Release
ctest --test-dir build-clang-release --output-on-failure

echo "== Tests under AddressSanitizer and UndefinedBehaviorSanitizer"
scripts/build.sh build-sanitize -DVORLIN_SANITIZE=ON
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0
ctest --test-dir build-sanitize --output-on-failure

scripts/test-windows.sh
