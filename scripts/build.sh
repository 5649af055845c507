#!/usr/bin/env bash
# Configures and builds into the given folder (default build/); further arguments go to CMake.
# Our own builds treat warnings as errors; a build without this script does not.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build}
shift || true
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_COMPILE_WARNING_AS_ERROR=ON "$@" > /dev/null
cmake --build "$build_dir" -j "$(nproc)"
