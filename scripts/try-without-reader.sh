#!/usr/bin/env bash
# Tries Vorlin Desktop without a card reader: builds what is needed, starts the card-reader
# simulator on a pseudo-terminal, and starts a copy of the program whose settings file names the
# simulator's device. Press "Połącz" and a code arrives every 1.5 s. Everything started here is
# stopped and removed when the program's window closes.
#
# Arguments go to the simulator instead of "--every 1500 --random" (see build/card-reader-sim --help).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/build.sh build

sim_args=("$@")
[ ${#sim_args[@]} -gt 0 ] || sim_args=(--every 1500 --random)

work=$(mktemp -d "${TMPDIR:-/tmp}/vorlin-try.XXXXXX")
sim_pid=
cleanup() {
    [ -z "$sim_pid" ] || kill "$sim_pid" 2>/dev/null || true
    [ -z "$sim_pid" ] || wait "$sim_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

build/card-reader-sim "${sim_args[@]}" > "$work/sim.out" &
sim_pid=$!
port=
for _ in $(seq 100); do
    port=$(head -n 1 "$work/sim.out")
    [ -z "$port" ] || break
    kill -0 "$sim_pid" 2>/dev/null || { echo "The card-reader simulator did not start." >&2; exit 1; }
    sleep 0.05
done
[ -n "$port" ] || { echo "The card-reader simulator printed no device." >&2; exit 1; }

# A copy, not a link: the program looks for its settings file beside its real path.
cp build/vorlin-desktop "$work/vorlin-desktop"
printf '[CONFIG]\nCOMPORT=%s\n' "$port" > "$work/vorlin-desktop.ini"

echo "Simulated card reader on $port (${sim_args[*]})."
echo "Press \"Połącz\" in the window; close it to stop everything."
"$work/vorlin-desktop"
