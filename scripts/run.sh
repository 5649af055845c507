#!/usr/bin/env bash
# Installs what is missing, builds, and starts Vorlin Desktop (its settings file is
# build/vorlin-desktop.ini).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/build.sh build
exec build/vorlin-desktop
