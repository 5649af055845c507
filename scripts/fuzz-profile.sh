#!/usr/bin/env bash
# Fuzzes the profile (INI) file reader and writer for SECONDS seconds (default 60).
# Usage: scripts/fuzz-profile.sh [SECONDS]
# Builds into build-fuzz/ and keeps the growing corpus in build-fuzz/corpus, seeded from
# fuzz/corpus/. Anything the fuzzer finds is saved as build-fuzz/crash-* (or leak-*, timeout-*).
set -euo pipefail

seconds="${1:-60}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]]; then
    echo "usage: $0 [SECONDS]" >&2
    exit 2
fi

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-fuzz"

"$root/scripts/install-deps.sh" clang-14 libclang-rt-14-dev

cmake -S "$root/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j2

mkdir -p "$build/corpus"
cp -n "$root"/fuzz/corpus/* "$build/corpus/"

"$build/profile_file_fuzz" \
    -max_total_time="$seconds" \
    -max_len=8192 \
    -timeout=10 \
    -print_final_stats=1 \
    -dict="$root/fuzz/profile.dict" \
    -artifact_prefix="$build/" \
    "$build/corpus"
