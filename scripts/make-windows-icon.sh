#!/usr/bin/env bash
# Remakes packaging/vorlin-desktop.ico, the Windows program's icon, from packaging/vorlin-desktop.svg
# with the Linux build's icon-images (built into build/, or the folder given). The Windows build has
# no Qt to draw with, so it takes the .ico from the sources; the Linux test windows_icon fails
# while the two differ. Run after changing the drawing and commit both.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build}
# Only the tool is built: a configured folder is enough, the rest of the program is not needed.
[ -f "$build_dir/CMakeCache.txt" ] ||
    cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_COMPILE_WARNING_AS_ERROR=ON > /dev/null
cmake --build "$build_dir" --target icon-images
"$build_dir/icon-images" --ico packaging/vorlin-desktop.svg packaging/vorlin-desktop.ico
echo "wrote packaging/vorlin-desktop.ico"
