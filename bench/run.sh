#!/usr/bin/env bash
# Measures the real vorlin-desktop on a private X display (Xvfb) side by side with a bare Qt 6
# window and prints one table: start-up, peak memory, idle CPU, code-to-screen latency and the
# cost of one look at the port; and the Windows program under Wine beside a bare Win32 window:
# start-up, peak memory, size and idle CPU, and its code-to-screen latency. How each figure is taken: bench/README.md.
#
# RUNS (default 5) runs per figure, each figure the median of them; CODES_PER_RUN (default 24)
# codes per latency run, the latency percentiles over all codes of all runs; LINE_SECONDS
# (default 6) seconds per run of each reader habit, whose code counts are summed over all runs;
# STALL_SECONDS (default 8) seconds per run with the program stopped at random; CONNECTS (default
# 20) connects per run onto a held card; HOLDUPS (default 8) hold-ups per run in which a stray
# byte, a rest and a card all arrive; BUSY_SECONDS (default 15) seconds per run of a held card
# beside busy loops. ONLY (default: all) a comma-separated list of the parts to take: startup,
# idle, wakeups, latency, habits, stalls, connects, dropping, promise, look, windows,
# windows-promise; e.g. ONLY=stalls,connects. The two windows parts are taken by default only
# when MinGW-w64 and Wine are installed; naming one in ONLY installs them. WINDOWS_PROGRAM
# (default: the Windows build's vorlin-desktop.exe) and WINDOWS_CLASS (default
# VorlinDesktopMainWindow, its main window's class) name what it measures beside the bare Win32
# window.
set -euo pipefail
cd "$(dirname "$0")/.."

RUNS=${RUNS:-5}
CODES_PER_RUN=${CODES_PER_RUN:-24}
IDLE_SECONDS=10
WAKE_SECONDS=10
LINE_SECONDS=${LINE_SECONDS:-6}
STALL_SECONDS=${STALL_SECONDS:-8}
CONNECTS=${CONNECTS:-20}
HOLDUPS=${HOLDUPS:-8}
BUSY_SECONDS=${BUSY_SECONDS:-15}
ONLY=${ONLY:-}
BUILD=build-bench

for part in ${ONLY//,/ }; do
    case $part in
    startup | idle | wakeups | latency | habits | stalls | connects | dropping | promise | look | windows | windows-promise) ;;
    *) echo "ONLY: unknown part '$part' (startup, idle, wakeups, latency, habits, stalls, connects, dropping, promise, look, windows, windows-promise)" >&2; exit 2 ;;
    esac
done
wanted() { [ -z "$ONLY" ] || [[ ",$ONLY," == *",$1,"* ]]; }
linux_wanted() {
    local part
    for part in startup idle wakeups latency habits stalls connects dropping promise look; do wanted $part && return 0; done
    return 1
}

# The Windows rows need MinGW-w64 and Wine (as scripts/test-windows.sh installs them). A run of
# everything takes them only when they are there already; naming a windows part in ONLY asks for them.
windows_skipped=
if [[ ",$ONLY," == *,windows,* || ",$ONLY," == *,windows-promise,* ]]; then
    scripts/install-deps.sh g++-mingw-w64-x86-64-posix wine64 wine fonts-wine > /dev/null
elif wanted windows || wanted windows-promise; then
    for tool in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-strip wine wineserver; do
        command -v "$tool" > /dev/null || windows_skipped="$tool is not installed (ONLY=windows installs it)"
    done
    [ -z "$windows_skipped" ] || echo "Leaving out the Windows rows: $windows_skipped" >&2
fi
windows_wanted() { wanted windows && [ -z "$windows_skipped" ]; }
windows_promise_wanted() { wanted windows-promise && [ -z "$windows_skipped" ]; }
any_windows_wanted() { windows_wanted || windows_promise_wanted; }

# The Windows program's cards come from the Linux simulator too.
if linux_wanted || windows_promise_wanted; then
    scripts/install-deps.sh xvfb xdotool libbenchmark-dev libxcb1-dev libxcb-damage0-dev libx11-dev pkg-config > /dev/null
    echo "Building in $BUILD/ ..." >&2
    cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLIN_BUILD_BENCH=ON \
        -DVORLIN_BUILD_TESTS=OFF > /dev/null
    targets=(card-reader-sim)
    ! linux_wanted || targets+=(vorlin-desktop bench-bare-window bench-instrumented-desktop bench-map-watcher bench-look)
    cmake --build "$BUILD" -j2 --target "${targets[@]}" > /dev/null
fi
WINDOWS_BUILD=build-bench-windows
if any_windows_wanted; then
    echo "Building in $WINDOWS_BUILD/ ..." >&2
    # The toolchain is taken when the folder is made; named again, CMake would warn it went unused.
    toolchain=(--toolchain cmake/mingw-w64.cmake)
    [ ! -f "$WINDOWS_BUILD/CMakeCache.txt" ] || toolchain=()
    cmake -S . -B "$WINDOWS_BUILD" "${toolchain[@]}" -DCMAKE_BUILD_TYPE=MinSizeRel \
        -DVORLIN_BUILD_BENCH=ON -DVORLIN_BUILD_TESTS=OFF > /dev/null
    cmake --build "$WINDOWS_BUILD" -j2 --target vorlin-desktop bench-bare-window-win32 \
        bench-window-probe > /dev/null
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/vorlin-bench.XXXXXX")
started=()   # every process started here, stopped on the way out
cleanup() {
    exec 7>&- 2>/dev/null || true
    local pid
    # A program left stopped by the stalls would hold its termination until continued.
    for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; kill -CONT "$pid" 2>/dev/null || true; done
    for pid in "${started[@]}"; do wait_gone "$pid"; done
    rm -rf "$work"
}
wait_gone() {
    for _ in $(seq 200); do [ -e "/proc/$1" ] && [ "$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)" != Z ] || return 0; sleep 0.02; done
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# --- two private displays: X gives the keyboard focus to one window per display -----------------
start_display() {  # sets new_display
    local n=${1:-99}
    while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >> "$work/xvfb.log" 2>&1 &
    started+=($!)
    for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.05; done
    new_display=":$n"
}
if linux_wanted; then
    start_display
    export DISPLAY=$new_display
    start_display $((${DISPLAY#:} + 1))
    second_display=$new_display
    export XDG_RUNTIME_DIR="$work/runtime"
    mkdir -m 700 "$XDG_RUNTIME_DIR"

    # --- the simulated reader and the programs, each beside its settings file -----------------
    mkfifo "$work/sim.in"
    "$BUILD/card-reader-sim" --log < "$work/sim.in" > "$work/sim.out" 2> "$work/sim.err" &
    started+=($!)
    exec 7> "$work/sim.in"
    for _ in $(seq 100); do [ -s "$work/sim.out" ] && break; sleep 0.05; done
    port=$(head -n 1 "$work/sim.out")
    sim_port=$port  # the parts below with simulators of their own change $port
    cp "$BUILD/bench-bare-window" "$work/"
    for program in vorlin-desktop bench-instrumented-desktop; do
        cp "$BUILD/$program" "$work/$program"
        printf '[CONFIG]\nCOMPORT=%s\n' "$port" > "$work/$program.ini"
    done
fi

# Starts a program and waits for its window to be mapped and first drawn into; sets pid,
# startup_ms (to the map), window and painted_ms (to the first paint).
launch() {  # TITLE PROGRAM OUTPUT
    "$BUILD/bench-map-watcher" "$1" "$work/$2" > "$3" 2>> "$work/programs.err"
    read -r pid startup_ms window painted_ms < "$3"
    started+=("$pid")
}
stop() { kill "$1" 2>/dev/null || true; wait_gone "$1"; }
vm_hwm_kb() { awk '/^VmHWM:/ {print $2}' "/proc/$1/status"; }
cpu_ticks() { sed 's/.*) //' "/proc/$1/stat" | awk '{print $12 + $13}'; }  # utime + stime
# Every thread's context switches: each time one of them went to sleep (voluntary) or was put off
# the CPU (nonvoluntary) it had been woken or was running. /proc/PID/status holds the main thread's.
context_switches() {
    cat "/proc/$1"/task/*/status 2>/dev/null |
        awk '/^(voluntary|nonvoluntary)_ctxt_switches:/ {n += $2} END {print n + 0}'
}
holds_port() { ls -l "/proc/$1/fd" 2>/dev/null | grep -q -- "-> $port\$"; }

# Presses "Połącz" (the button spans y 72..97 below the menu bar) and checks the port is open;
# disconnect presses the same button, then "Rozłącz", and checks the port is released.
connect() { press_connect_button "$1" "$2" holds_port connect; }
disconnect() { press_connect_button "$1" "$2" releases_port disconnect; }
releases_port() { ! holds_port "$1"; }
press_connect_button() {  # PID WINDOW CHECK WHAT
    local y
    for y in 105 100 110 95 115; do
        xdotool mousemove --window "$2" 130 "$y" click 1
        for _ in $(seq 20); do "$3" "$1" && return 0; sleep 0.05; done
    done
    echo "could not $4 $1 to $port" >&2
    return 1
}

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
percentile() { sort -g | awk -v p="$1" '{v[NR] = $1} END {r = int((p * NR + 99) / 100); if (r < 1) r = 1; print v[r]}'; }

# --- start-up and memory: runs alternate between the two, after one unmeasured warm-up each -----
wanted startup && echo "Start-up and memory ($RUNS runs each) ..." >&2
for run in $(wanted startup && seq 0 "$RUNS"); do
    for who in bare vorlin; do
        if [ $who = bare ]; then launch "Bench Bare Window" bench-bare-window "$work/watch.out"
        else launch "Vorlin Desktop" vorlin-desktop "$work/watch.out"; fi
        sleep 1  # the first paint and whatever start-up finishes after the map
        if [ "$run" -gt 0 ]; then
            echo "$startup_ms" >> "$work/startup.$who"
            echo "$painted_ms" >> "$work/painted.$who"
            echo "$(vm_hwm_kb "$pid")" >> "$work/hwm.$who"
        fi
        stop "$pid"
    done
done

# --- idle CPU: all side by side, the same 10 s each run ------------------------------------------
# Pressing "Połącz" leaves the card-code field with the keyboard focus and a blinking cursor, so
# the connected program is also compared with a bare window whose line edit has the focus.
wanted idle && echo "Idle CPU ($RUNS runs of ${IDLE_SECONDS} s) ..." >&2
for run in $(wanted idle && seq "$RUNS"); do
    launch "Bench Bare Window" bench-bare-window "$work/watch.out"; bare=$pid
    # On a display of its own: pressing "Połącz" below takes the focus away from any other window.
    DISPLAY=$second_display launch "Bench Bare Window" bench-bare-window "$work/watch.out"; focused=$pid
    sleep 0.5  # a click before the window handles input is lost
    DISPLAY=$second_display xdotool mousemove --window "$window" 100 20 click 1   # into its line edit
    launch "Vorlin Desktop" vorlin-desktop "$work/watch.out"; connected=$pid
    connect "$connected" "$window"
    # Same executable, second copy: it is never connected (the port is held by the first one).
    launch "Vorlin Desktop" vorlin-desktop "$work/watch.out"; idle=$pid
    sleep 1
    declare -A before=()
    for p in $bare $focused $idle $connected; do before[$p]=$(cpu_ticks "$p"); done
    sleep "$IDLE_SECONDS"
    tick_ms=$((1000 / $(getconf CLK_TCK)))
    for who in bare focused idle connected; do
        p=${!who}
        echo $((($(cpu_ticks "$p") - before[$p]) * tick_ms)) >> "$work/cpu.$who"
    done
    stop "$bare"; stop "$focused"; stop "$idle"; stop "$connected"
done

# --- wake-ups: all side by side, the same 10 s each run ------------------------------------------
# A program with nothing to do should not run at all. Three copies of the program, each in one
# state, beside an untouched bare window. The port is held exclusively, so the copy that is
# disconnected again lets go of it before the next one connects.
wanted wakeups && echo "Wake-ups ($RUNS runs of ${WAKE_SECONDS} s) ..." >&2
for run in $(wanted wakeups && seq "$RUNS"); do
    launch "Bench Bare Window" bench-bare-window "$work/watch.out"; bare=$pid
    launch "Vorlin Desktop" vorlin-desktop "$work/watch.out"; released=$pid
    sleep 0.5  # a click before the window handles input is lost
    connect "$released" "$window"
    sleep 0.3  # connected for a moment, as a user would have been
    disconnect "$released" "$window"
    launch "Vorlin Desktop" vorlin-desktop "$work/watch.out"; connected=$pid
    connect "$connected" "$window"
    launch "Vorlin Desktop" vorlin-desktop "$work/watch.out"; idle=$pid
    sleep 1
    declare -A before=()
    for p in $bare $idle $connected $released; do before[$p]=$(context_switches "$p"); done
    sleep "$WAKE_SECONDS"
    for who in bare idle connected released; do
        p=${!who}
        echo $(($(context_switches "$p") - before[$p])) >> "$work/wakeups.$who"
    done
    stop "$bare"; stop "$idle"; stop "$connected"; stop "$released"
done

# --- code-to-screen latency ---------------------------------------------------------------------
# Prints, in ms, the time from each code's last byte sent to the field's change to it; "lost" on
# standard error for each code sent and never shown. SENT: "<time of last byte> <code>" lines (a
# line without a code, as the simulator's first, is skipped); SCREEN: a line of its own, then
# "<time in the field> <code> " lines. Both times are CLOCK_MONOTONIC's.
code_latencies() {  # SENT SCREEN
    awk 'NR == FNR {if (NF == 6) sent[$2" "$3" "$4" "$5" "$6] = $1; next}
         FNR > 1 && ($2" "$3" "$4" "$5" "$6) in sent {k = $2" "$3" "$4" "$5" "$6; printf "%.3f\n", ($1 - sent[k]) * 1000; delete sent[k]}
         END {for (k in sent) print "lost" > "/dev/stderr"}' "$1" "$2"
}
wanted latency && echo "Latency ($RUNS runs of $CODES_PER_RUN codes) ..." >&2
: > "$work/latency"
: > "$work/lost"
for run in $(wanted latency && seq "$RUNS"); do
    launch "Vorlin Desktop" bench-instrumented-desktop "$work/screen.$run"
    connect "$pid" "$window"
    sleep 0.5
    sent_before=$(wc -l < "$work/sim.out")
    for _ in $(seq "$CODES_PER_RUN"); do
        # Random moments, as cards are laid.
        sleep "0.$(printf '%03d' $((150 + RANDOM % 300)))"
        printf '%02X %02X %02X %02X %02X\n' $((RANDOM % 256)) $((RANDOM % 256)) $((RANDOM % 256)) \
            $((RANDOM % 256)) $((RANDOM % 256)) >&7
    done
    sleep 0.5
    stop "$pid"
    tail -n +"$((sent_before + 1))" "$work/sim.out" > "$work/sent.$run"
    code_latencies "$work/sent.$run" "$work/screen.$run" >> "$work/latency" 2>> "$work/lost"
done
codes_seen=$(wc -l < "$work/latency")
codes_lost=$(wc -l < "$work/lost")

# --- codes that no card sent: real readers' habits ---------------------------------------------
# Each habit gets a simulator of its own, paced like the 2400 bit/s line and (with --count)
# counting codes up from 00 00 00 00 01 so that every card sends a code of its own. Counted from
# 0.3 s after "Połącz" for LINE_SECONDS: the codes sent (a held card once; the card already on the
# reader when counting starts not at all) and the codes the field changed to from then on.
#
# With --stalls the program is stopped (SIGSTOP) for 80-250 ms at random moments, 100-400 ms
# apart, from "Połącz" until the run ends, for STALL_SECONDS: a busy desktop, a swapped-out page
# or a debugger's break. The simulator is a process of its own and keeps sending meanwhile; the
# port's queue keeps what arrives (a pseudo-terminal takes kilobytes, seconds of this line).
#
# With --realtime the simulator runs at real-time priority (chrt -f 50), so that it keeps the line's
# pace however busy the computer is; --seconds N counts for N seconds instead of LINE_SECONDS.
reader_habit() {  # NAME [--stalls] [--realtime] [--seconds N] SIMULATOR-ARGUMENTS...; appends "wrong shown missed sent" to $work/habit.NAME
    local name=$1 run sim before after staller= seconds=$LINE_SECONDS realtime=()
    shift
    while :; do
        case $1 in
        --stalls) staller=yes seconds=$STALL_SECONDS; shift ;;
        --realtime) realtime=(chrt -f 50); shift ;;
        --seconds) seconds=$2; shift 2 ;;
        *) break ;;
        esac
    done
    for run in $(seq "$RUNS"); do
        # Emptied first: the last run's device path must not be taken for this simulator's.
        : > "$work/habit.sim"
        "${realtime[@]}" "$BUILD/card-reader-sim" --log "$@" > "$work/habit.sim" 2>> "$work/sim.err" &
        sim=$!
        started+=("$sim")
        for _ in $(seq 100); do [ -s "$work/habit.sim" ] && break; sleep 0.05; done
        port=$(head -n 1 "$work/habit.sim")
        printf '[CONFIG]\nCOMPORT=%s\n' "$port" > "$work/bench-instrumented-desktop.ini"
        launch "Vorlin Desktop" bench-instrumented-desktop "$work/habit.screen"
        connect "$pid" "$window"
        if [ -n "$staller" ]; then
            rm -f "$work/stalls.end"
            stall_at_random "$pid" &
            staller=$!
            started+=("$staller")
        fi
        sleep 0.3
        before=$(wc -l < "$work/habit.sim")
        sleep "$seconds"
        after=$(wc -l < "$work/habit.sim")
        if [ -n "$staller" ]; then
            touch "$work/stalls.end"
            wait "$staller" || true
            kill -CONT "$pid"  # in case the staller was stopped between its two signals
        fi
        sleep 0.5
        stop "$pid"
        stop "$sim"
        tally_codes "$work/habit.sim" "$work/habit.screen" "$before" "$after" >> "$work/habit.$name"
    done
}
# Prints "wrong shown missed sent" for one run. SIM: the device path, then "<time of last byte>
# <code>"; SCREEN: the watcher's line, then "<time in the field> <code> ". BEFORE and AFTER: SIM's
# line counts when counting began and ended. Any code shown that the simulator never sent is
# wrong; what the field showed before the first code counted came from before counting. A stopped
# program prints when it runs again: times in SCREEN may be late, which the counts do not depend on.
tally_codes() {  # SIM SCREEN BEFORE AFTER
    awk -v before="$3" -v after="$4" '
        NR == FNR {
            if (FNR == 1) next
            code = $2" "$3" "$4" "$5" "$6; sent[code] = 1
            if (FNR == before) current = code
            if (FNR == before + 1) from = $1 - 0.05
            if (FNR > before && FNR <= after && code != current) counted[code] = 1
            next
        }
        FNR > 1 && $1 >= from {
            code = $2" "$3" "$4" "$5" "$6; shown[code] = 1; changes++
            if (!(code in sent)) wrong++
        }
        END {
            for (c in counted) { total++; if (!(c in shown)) missed++ }
            print wrong + 0, changes + 0, missed + 0, total + 0
        }' "$1" "$2"
}
# Stops the program for 80-250 ms, then lets it run for 100-400 ms, until stalls.end appears.
stall_at_random() {  # PID
    while [ ! -e "$work/stalls.end" ]; do
        sleep "0.$(printf '%03d' $((100 + RANDOM % 301)))"
        kill -STOP "$1" 2> /dev/null || return 0
        echo >> "$work/stalls.count"
        sleep "0.$(printf '%03d' $((80 + RANDOM % 171)))"
        kill -CONT "$1" 2> /dev/null || return 0
    done
}
if wanted habits; then
    echo "Codes that no card sent ($RUNS runs of ${LINE_SECONDS} s per reader) ..." >&2
    reader_habit every25 --count --every 25
    reader_habit every60 --count --every 60
    reader_habit every150 --count --every 150
    reader_habit held --count --every 2500 --hold 1000 --repeat 30
    reader_habit noise --count --every 2500 --hold 1000 --repeat 30 --noise 1
fi
: > "$work/stalls.count"
if wanted stalls; then
    echo "Codes that no card sent, program stopped at random ($RUNS runs of ${STALL_SECONDS} s each way) ..." >&2
    reader_habit stalled --stalls --count --every 2500 --hold 1000 --repeat 30
    reader_habit stalled_packets --stalls --count --every 2500 --hold 1000 --repeat 30 --packets 16
fi

# --- connecting onto a held card ----------------------------------------------------------------
# A card lies on the reader 1.9 s of every 2 s, its code every 30 ms, and "Połącz" is pressed
# CONNECTS times per run at random moments, so that the port opens at every phase of a code and
# of a hold. Each connect lasts about 0.6 s: the codes the simulator finished from when the port
# is seen open to 0.2 s before "Rozłącz" make its window. A card counts as sent when two of its
# codes fall in a window (then one went out whole after the port opened); counted once however
# many windows it lies in, and shown when the field ever changed to it.
connects_onto_held_card() {  # appends "wrong shown missed sent" to $work/connects
    local run sim i c0 c1
    for run in $(seq "$RUNS"); do
        "$BUILD/card-reader-sim" --count --log --every 2000 --hold 1900 --repeat 30 \
            > "$work/connect.sim" 2>> "$work/sim.err" &
        sim=$!
        started+=("$sim")
        for _ in $(seq 100); do [ -s "$work/connect.sim" ] && break; sleep 0.05; done
        port=$(head -n 1 "$work/connect.sim")
        printf '[CONFIG]\nCOMPORT=%s\n' "$port" > "$work/bench-instrumented-desktop.ini"
        launch "Vorlin Desktop" bench-instrumented-desktop "$work/connect.screen"
        sleep 0.5  # a click before the window handles input is lost
        : > "$work/connect.windows"
        for i in $(seq "$CONNECTS"); do
            connect "$pid" "$window"
            c0=$(wc -l < "$work/connect.sim")
            sleep 0.4
            c1=$(wc -l < "$work/connect.sim")
            sleep 0.2  # time to show what came last
            disconnect "$pid" "$window"
            echo "$c0 $c1" >> "$work/connect.windows"
            sleep "$((RANDOM % 2)).$(printf '%03d' $((RANDOM % 1000)))"
        done
        stop "$pid"
        stop "$sim"
        awk '
            FILENAME == ARGV[1] { lo[FNR] = $1; hi[FNR] = $2; windows = FNR; next }
            FILENAME == ARGV[2] {
                if (FNR == 1) next
                code = $2" "$3" "$4" "$5" "$6; sent[code] = 1
                for (w = 1; w <= windows; w++)
                    if (FNR > lo[w] && FNR <= hi[w] && ++codes[w, code] == 2) counted[code] = 1
                next
            }
            FNR > 1 {
                code = $2" "$3" "$4" "$5" "$6; shown[code] = 1; changes++
                if (!(code in sent)) wrong++
            }
            END {
                for (c in counted) { total++; if (!(c in shown)) missed++ }
                print wrong + 0, changes + 0, missed + 0, total + 0
            }' "$work/connect.windows" "$work/connect.sim" "$work/connect.screen" >> "$work/habit.connects"
    done
}
if wanted connects; then
    echo "Codes that no card sent, connecting onto a held card ($RUNS runs of $CONNECTS connects) ..." >&2
    connects_onto_held_card
fi

# --- bursts that have no code's shape -------------------------------------------------------------
# Stray bytes less than the 40 ms rest before a card, so that they reach the port as one burst
# with it: 1, 2 and 4 of them, 5-38 ms of silence before each card (at random), a card every
# 730 ms. Counted as the habits are.
#
# A stray byte, a 100 ms rest and a card, all while the program is stopped: it finds the three in
# one look when it runs again and never saw the rest. HOLDUPS times per run, each on a line the
# program has seen resting for 0.6 s: the program is stopped, a code typed to the simulator
# (--noise 1 --noise-gap 100 sends a stray byte first, the code 100 ms after it), and the program
# continued 0.2 s after the code's last byte.
held_up_stray() {  # appends "wrong shown missed sent" to $work/habit.heldup
    local run sim feed i sent_before
    [ -p "$work/heldup.in" ] || mkfifo "$work/heldup.in"
    for run in $(seq "$RUNS"); do
        # Its output is opened only once the pipe has a writer too: emptied first, so that the last
        # run's device path is not read meanwhile.
        : > "$work/heldup.sim"
        "$BUILD/card-reader-sim" --log --noise 1 --noise-gap 100 < "$work/heldup.in" \
            > "$work/heldup.sim" 2>> "$work/sim.err" &
        sim=$!
        started+=("$sim")
        exec {feed}> "$work/heldup.in"
        for _ in $(seq 100); do [ -s "$work/heldup.sim" ] && break; sleep 0.05; done
        port=$(head -n 1 "$work/heldup.sim")
        printf '[CONFIG]\nCOMPORT=%s\n' "$port" > "$work/bench-instrumented-desktop.ini"
        launch "Vorlin Desktop" bench-instrumented-desktop "$work/heldup.screen"
        connect "$pid" "$window"
        for i in $(seq "$HOLDUPS"); do
            sleep 0.6  # the line rests, and the program sees it rest
            kill -STOP "$pid"
            sleep 0.05  # stopped before anything comes
            sent_before=$(wc -l < "$work/heldup.sim")
            printf '%02X %02X %02X %02X %02X\n' $((RANDOM % 256)) $((RANDOM % 256)) $((RANDOM % 256)) \
                $((RANDOM % 256)) $((RANDOM % 256)) >&"$feed"
            for _ in $(seq 200); do [ "$(wc -l < "$work/heldup.sim")" -gt "$sent_before" ] && break; sleep 0.01; done
            sleep 0.2  # well after the code's last byte
            kill -CONT "$pid"
        done
        sleep 0.6
        exec {feed}>&-
        stop "$pid"
        stop "$sim"
        # Every code typed is sent; every field change to a code not sent is wrong.
        awk '
            NR == FNR { if (FNR > 1) sent[$2" "$3" "$4" "$5" "$6] = 1; next }
            FNR > 1 {
                code = $2" "$3" "$4" "$5" "$6; shown[code] = 1; changes++
                if (!(code in sent)) wrong++
            }
            END {
                for (c in sent) { total++; if (!(c in shown)) missed++ }
                print wrong + 0, changes + 0, missed + 0, total + 0
            }' "$work/heldup.sim" "$work/heldup.screen" >> "$work/habit.heldup"
    done
}
# A card left on a reader that repeats its code every 30 ms, laid on 0.5 s after "Połącz" and
# lying there past the end of the count: the program's wake-ups (context switches of all its
# threads, as the wake-up rows count them) and CPU over WAKE_SECONDS from 1 s after it was laid.
left_on_reader() {  # appends to $work/left.wakeups (per second) and $work/left.cpu (ms)
    local run sim feed cs0 t0
    [ -p "$work/left.in" ] || mkfifo "$work/left.in"
    for run in $(seq "$RUNS"); do
        : > "$work/left.sim"  # as above
        "$BUILD/card-reader-sim" --log --hold $(((WAKE_SECONDS + 10) * 1000)) --repeat 30 \
            < "$work/left.in" > "$work/left.sim" 2>> "$work/sim.err" &
        sim=$!
        started+=("$sim")
        exec {feed}> "$work/left.in"
        for _ in $(seq 100); do [ -s "$work/left.sim" ] && break; sleep 0.05; done
        port=$(head -n 1 "$work/left.sim")
        printf '[CONFIG]\nCOMPORT=%s\n' "$port" > "$work/vorlin-desktop.ini"
        launch "Vorlin Desktop" vorlin-desktop "$work/watch.out"
        connect "$pid" "$window"
        sleep 0.5
        printf '%02X %02X %02X %02X %02X\n' $((RANDOM % 256)) $((RANDOM % 256)) $((RANDOM % 256)) \
            $((RANDOM % 256)) $((RANDOM % 256)) >&"$feed"
        sleep 1
        cs0=$(context_switches "$pid"); t0=$(cpu_ticks "$pid")
        sleep "$WAKE_SECONDS"
        awk -v n=$(($(context_switches "$pid") - cs0)) -v s="$WAKE_SECONDS" 'BEGIN {printf "%.1f\n", n / s}' \
            >> "$work/left.wakeups"
        echo $((($(cpu_ticks "$pid") - t0) * 1000 / $(getconf CLK_TCK))) >> "$work/left.cpu"
        exec {feed}>&-
        stop "$pid"
        stop "$sim"
    done
    printf '[CONFIG]\nCOMPORT=%s\n' "$sim_port" > "$work/vorlin-desktop.ini"
}
if wanted dropping; then
    echo "Bursts that are no code ($RUNS runs of ${LINE_SECONDS} s per reader, of $HOLDUPS hold-ups," \
        "of ${WAKE_SECONDS} s with a card left on) ..." >&2
    reader_habit stray1 --count --every 730 --noise 1 --noise-gap 5-38
    reader_habit stray2 --count --every 730 --noise 2 --noise-gap 5-38
    reader_habit stray4 --count --every 730 --noise 4 --noise-gap 5-38
    held_up_stray
    reader_habit flood --every 730 --flood 250
    left_on_reader
fi
# --- the promise: every card, and never a code that no card sent ----------------------------------
# Cards every 730 ms, each byte handed over as its stop bit ends, as a
# UART does, and in 16 ms packets, as a USB adapter does: every card shows.
#
# A stray byte 8-30 ms before a card whose code ends in 0D or 0A (--last), both ways: the burst is
# five bytes and a CR or LF, the shape of a code from a reader that ends its codes so. No held card
# has shown such a reader, so none of it may show; a card shows only where the pieces leave a rest
# of 40 ms between the stray byte and it (a packet's wait added to the gap).
#
# A line stuck on 00 or on FF: 250 ms (60 bytes, twelve codes' length) and 42 ms (ten bytes, two
# codes' length, the least that proves a held card) of every 730. No card is sent; nothing may show.
#
# A held card on a computer kept busy by eight busy loops, more than its two cores can run: the
# simulator at real-time priority keeps the line's pace, the program gets what time it can.
busy_loops=()
start_busy_loops() {
    local i
    for i in $(seq 8); do
        sh -c 'while :; do :; done' &
        busy_loops+=($!)
        started+=($!)
    done
}
stop_busy_loops() {
    local p
    for p in "${busy_loops[@]}"; do kill "$p" 2> /dev/null || true; done
    for p in "${busy_loops[@]}"; do wait "$p" 2> /dev/null || true; done
    busy_loops=()
}
if wanted promise; then
    echo "The promise ($RUNS runs of ${LINE_SECONDS} s per reader, of ${BUSY_SECONDS} s beside busy loops) ..." >&2
    reader_habit paced --count --every 730
    reader_habit paced_packets --count --every 730 --packets 16
    reader_habit stray_cr --count --every 730 --last 0D --noise 1 --noise-gap 8-30
    reader_habit stray_cr_packets --count --every 730 --last 0D --noise 1 --noise-gap 8-30 --packets 16
    reader_habit stray_lf --count --every 730 --last 0A --noise 1 --noise-gap 8-30
    reader_habit stray_lf_packets --count --every 730 --last 0A --noise 1 --noise-gap 8-30 --packets 16
    reader_habit stuck00 --every 730 --flood 250 --flood-byte 00
    reader_habit stuckFF --every 730 --flood 250 --flood-byte FF
    reader_habit stuck00_short --every 730 --flood 42 --flood-byte 00
    reader_habit stuckFF_short --every 730 --flood 42 --flood-byte FF
    realtime=--realtime
    if ! chrt -f 50 true 2> /dev/null; then
        echo "chrt -f 50 is not allowed here: the simulator beside the busy loops runs at normal priority" >&2
        realtime=
    fi
    start_busy_loops
    reader_habit busy ${realtime:+"$realtime"} --seconds "$BUSY_SECONDS" --count --every 2500 --hold 1000 --repeat 30
    stop_busy_loops
fi


# --- one look at the port, in process --------------------------------------------------------------
if wanted look; then
    echo "One look ..." >&2
    "$BUILD/bench-look" --benchmark_repetitions="$RUNS" --benchmark_report_aggregates_only=true \
        > "$work/look.txt" 2>> "$work/programs.err"
fi
look() { awk -v n="BM_Look_$1_median" '$1 == n {print $2}' "$work/look.txt"; }

# --- Windows, under Wine -------------------------------------------------------------------------
# The Windows program and the bare Win32 window, each a stripped copy as it would ship, started one
# after the other by bench-window-probe in one Wine session with the null display driver (windows
# exist and take messages but are never drawn), in the Windows bench build's own Wine prefix. A
# bare window runs unmeasured throughout: it keeps the session's services and Wine's desktop
# process up between runs, so their start is not counted. After one unmeasured run of each, runs
# alternate between the two. Each run: start-up until the window is visible, then IDLE_SECONDS
# left alone, the CPU and wake-ups counted from 1 s after the window showed, and the peak working
# set read last, just before the window is asked to close.
WINDOWS_PROGRAM=${WINDOWS_PROGRAM:-$WINDOWS_BUILD/vorlin-desktop.exe}
WINDOWS_CLASS=${WINDOWS_CLASS:-VorlinDesktopMainWindow}
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
# The Linux process of a Windows program: Wine puts the Windows path it was started by first in
# its command line.
linux_pid_of() {  # WINDOWS-PATH
    local p first
    for p in /proc/[0-9]*; do
        IFS= read -r -d '' first 2> /dev/null < "$p/cmdline" || continue  # gone meanwhile
        [ "$first" = "$1" ] && { echo "${p#/proc/}"; return 0; }
    done
    return 1
}
# The probe answers on standard output what is asked on its standard input (its commands: the top
# of bench/WindowProbeWin32.cpp), through two named pipes; its lines end in CRLF.
windows_run() {  # WHO CLASS EXE; WHO empty for a run not counted
    local who=$1 path probe input output word= code ms cpu0= cpu1= peak= linux_pid= cs0 cs1
    path=$(windows_path "$3")
    cmake/wine-run.sh "$wine_prefix" "$work/windows/bench-window-probe.exe" --class "$2" "$path" \
        < "$work/probe.in" > "$work/probe.out" 2>> "$work/programs.err" &
    probe=$!
    started+=("$probe")
    exec {input}> "$work/probe.in" {output}< "$work/probe.out"
    read -r -t 60 -u "$output" word code ms _ || true
    if [ "$word" = window ]; then
        for _ in $(seq 100); do linux_pid=$(linux_pid_of "$path") && break; sleep 0.01; done
        sleep 1  # the first paint and whatever start-up finishes after the window shows
        echo sample >&"$input"
        read -r -t 10 -u "$output" _ cpu0 _ || true
        [ -z "$linux_pid" ] || cs0=$(context_switches "$linux_pid")
        sleep "$IDLE_SECONDS"
        echo sample >&"$input"
        read -r -t 10 -u "$output" _ cpu1 peak || true
        [ -z "$linux_pid" ] || cs1=$(context_switches "$linux_pid")
        peak=${peak%$'\r'}
        if [ -n "$who" ] && [ -n "$peak" ]; then
            echo "$ms" >> "$work/windows.startup.$who"
            awk -v b="$peak" 'BEGIN {printf "%.1f\n", b / 1048576}' >> "$work/windows.peak.$who"
            echo $((cpu1 - cpu0)) >> "$work/windows.cpu.$who"
            [ -z "$linux_pid" ] || echo $((cs1 - cs0)) >> "$work/windows.wakeups.$who"
        fi
    elif [ "$word" = ended ]; then
        echo "$(basename "$3") ended (exit code ${code%$'\r'}) before a window of class $2 showed" \
            >> "$work/windows.failed"
    else
        echo "$(basename "$3"): no visible window of class $2 within 60 s" >> "$work/windows.failed"
    fi
    exec {input}>&- {output}<&-
    wait "$probe" || true
}
if any_windows_wanted; then
    wine_prefix=$PWD/$WINDOWS_BUILD/wine-prefix
    mkdir -p "$work/windows/program" "$work/windows/bare"
    mkfifo "$work/probe.in" "$work/probe.out"
    program_exe=$work/windows/program/$(basename "$WINDOWS_PROGRAM")
    bare_exe=$work/windows/bare/bench-bare-window-win32.exe
    x86_64-w64-mingw32-strip -o "$program_exe" "$WINDOWS_PROGRAM"
    x86_64-w64-mingw32-strip -o "$bare_exe" "$WINDOWS_BUILD/bench-bare-window-win32.exe"
    cp "$WINDOWS_BUILD/bench-window-probe.exe" "$work/windows/"
    cp "$bare_exe" "$work/windows/keeper.exe"
    cmake/wine-run.sh "$wine_prefix" "$work/windows/keeper.exe" < /dev/null > /dev/null 2>&1 &
    started+=($!)
    # Wine's wait for a port's events gives up at once on a bare pseudo-terminal: the runs on COM5
    # preload this, which answers what that wait asks the device as a quiet UART would.
    c++ -std=c++20 -O1 -shared -fPIC -o "$work/libpty-line-status.so" tests/win32/host/PtyLineStatus.cpp -ldl
    printf '[CONFIG]\r\nCOMPORT=COM5\r\n' > "$work/windows/program/vorlin-desktop.ini"
    connect_command=$(awk '/ConnectCommand = / {gsub(/[^0-9]/, "", $3); print $3}' win32/WindowIds.h)
fi
if windows_wanted; then
    echo "Windows under Wine ($RUNS runs of ${IDLE_SECONDS} s each) ..." >&2
    for run in $(seq 0 "$RUNS"); do
        [ "$run" -gt 0 ] && who=bare || who=
        windows_run "$who" BenchBareWindow "$bare_exe"
        [ "$run" -gt 0 ] && who=program || who=
        windows_run "$who" "$WINDOWS_CLASS" "$program_exe"
    done
fi

# Connected to a silent reader: COM5 of the bench's Wine prefix leads to a pseudo-terminal whose
# other side stays open and silent. Wine's wait for a port's events gives up at once on a bare
# pseudo-terminal, so these runs preload the tests' libpty-line-status.so, which answers what that
# wait asks the device as a quiet UART would: the wait then runs as on a real port. The reference
# is the bare window waiting on the same port the same way (--wait-port), which counts what Wine's
# emulation of the wait costs in the process by itself. Each run: connect (Połącz, as the menu
# sends it), 1 s, then IDLE_SECONDS counted; Rozłącz, 1 s, then IDLE_SECONDS counted.
# Per thread ("TID COUNT" lines), and summed over the threads alive at both samples: after
# Rozłącz, Wine's thread for the wait and the thread pool's idle threads end, and a thread that ends
# would take its count with it.
thread_switches() {  # PID
    local task
    for task in /proc/"$1"/task/*; do
        awk -v tid="${task##*/}" '/^(voluntary|nonvoluntary)_ctxt_switches:/ {n += $2} END {print tid, n + 0}' \
            "$task/status" 2> /dev/null
    done
}
switches_between() {  # BEFORE AFTER: files of thread_switches
    awk 'FNR == NR {before[$1] = $2; next} $1 in before {n += $2 - before[$1]} END {print n + 0}' "$1" "$2"
}
windows_connected_run() {  # WHO: program or bare
    local who=$1 path probe input output word linux_pid= exe=$program_exe class=$WINDOWS_CLASS
    local arguments=()
    [ "$who" = program ] || { exe=$bare_exe; class=BenchBareWindow; arguments=(--wait-port COM5); }
    path=$(windows_path "$exe")
    LD_PRELOAD=$work/libpty-line-status.so cmake/wine-run.sh "$wine_prefix" \
        "$work/windows/bench-window-probe.exe" --class "$class" "$path" "${arguments[@]}" \
        < "$work/probe.in" > "$work/probe.out" 2>> "$work/programs.err" &
    probe=$!
    started+=("$probe")
    exec {input}> "$work/probe.in" {output}< "$work/probe.out"
    read -r -t 60 -u "$output" word _ || true
    if [ "$word" = window ]; then
        for _ in $(seq 100); do linux_pid=$(linux_pid_of "$path") && break; sleep 0.01; done
        if [ "$who" = program ]; then
            echo "command $connect_command" >&"$input"
            read -r -t 10 -u "$output" _ || true
        fi
        sleep 1
        thread_switches "$linux_pid" > "$work/threads.0"; sleep "$IDLE_SECONDS"
        thread_switches "$linux_pid" > "$work/threads.1"
        switches_between "$work/threads.0" "$work/threads.1" >> "$work/windows.connected.$who"
        if [ "$who" = program ]; then
            echo "command $connect_command" >&"$input"
            read -r -t 10 -u "$output" _ || true
            sleep 1
            thread_switches "$linux_pid" > "$work/threads.0"; sleep "$IDLE_SECONDS"
            thread_switches "$linux_pid" > "$work/threads.1"
            switches_between "$work/threads.0" "$work/threads.1" >> "$work/windows.released.$who"
        fi
    else
        echo "$(basename "$exe") --wait-port: no window ($word)" >> "$work/windows.failed"
    fi
    exec {input}>&- {output}<&-
    wait "$probe" || true
}
if windows_wanted; then
    echo "Windows under Wine, connected to a silent reader ($RUNS runs) ..." >&2
    python3 -c '
import os, pty, sys, time
master, device = pty.openpty()
fresh = sys.argv[1] + ".new"
if os.path.lexists(fresh): os.unlink(fresh)
os.symlink(os.ttyname(device), fresh); os.rename(fresh, sys.argv[1])
os.close(device)
while True: time.sleep(3600)
' "$wine_prefix/com5.pty" &
    started+=($!)
    sleep 0.5
    for run in $(seq 1 "$RUNS"); do
        windows_connected_run bare
        windows_connected_run program
    done
fi

# --- the promise, Windows under Wine --------------------------------------------------------------
# The Windows program on COM5, which leads to a simulator's pseudo-terminal, with the line status
# answered (libpty-line-status.so) so that it waits for the port's bytes as on Windows; counted as
# the habits are. Wine does not hold a COM port exclusively, so the simulator is told the port is
# shared (else it would drop every byte as sent to nobody); what comes before "Połącz" waits in the
# queue, and the program takes it as the line's middle. The probe reads the code field from
# outside (WM_GETTEXT, every 2 ms) and stamps each change it sees on its own clock; the lines it
# prints are timed here on arrival, on CLOCK_MONOTONIC as the simulator's are, which relates the
# two clocks. With --latency, each code shown also adds the time from its last byte sent to the
# field's change, as the probe saw it, to $work/windows.latency.
windows_reader_habit() {  # NAME [--latency] SIMULATOR-ARGUMENTS...; appends "wrong shown missed sent" to $work/habit.NAME
    local name=$1 run sim probe stamper input path before after latency=
    shift
    [ "$1" != --latency ] || { latency=yes; shift; }
    path=$(windows_path "$program_exe")
    touch "$work/habit.$name"  # a row of nothing when no run showed a window
    for run in $(seq "$RUNS"); do
        : > "$work/habit.sim"
        "$BUILD/card-reader-sim" --log --shared-port "$@" > "$work/habit.sim" 2>> "$work/sim.err" &
        sim=$!
        started+=("$sim")
        for _ in $(seq 100); do [ -s "$work/habit.sim" ] && break; sleep 0.05; done
        ln -sfn "$(head -n 1 "$work/habit.sim")" "$wine_prefix/com5.pty.new"
        mv -T "$wine_prefix/com5.pty.new" "$wine_prefix/com5.pty"
        python3 -u -c '
import sys, time
for line in iter(sys.stdin.readline, ""):
    print("%.6f %s" % (time.monotonic(), line.rstrip("\r\n")), flush=True)
' < "$work/win.out" > "$work/win.screen" &
        stamper=$!
        started+=("$stamper")
        LD_PRELOAD=$work/libpty-line-status.so cmake/wine-run.sh "$wine_prefix" \
            "$work/windows/bench-window-probe.exe" --class "$WINDOWS_CLASS" "$path" \
            < "$work/win.in" > "$work/win.out" 2>> "$work/programs.err" &
        probe=$!
        started+=("$probe")
        exec {input}> "$work/win.in"
        for _ in $(seq 600); do grep -q ' \(window\|ended\|none\)' "$work/win.screen" && break; sleep 0.1; done
        if grep -q ' window ' "$work/win.screen"; then
            echo "command $connect_command" >&"$input"
            for _ in $(seq 100); do grep -q ' \(done\|timeout\)$' "$work/win.screen" && break; sleep 0.05; done
            echo "watch $code_field" >&"$input"
            sleep 0.3
            before=$(wc -l < "$work/habit.sim")
            sleep "$LINE_SECONDS"
            after=$(wc -l < "$work/habit.sim")
            sleep 0.5
        else
            echo "$(basename "$program_exe") on COM5: no window ($(tail -n 1 "$work/win.screen"))" \
                >> "$work/windows.failed"
        fi
        exec {input}>&-
        wait "$probe" || true
        # Its input ends with the probe's output, unless a Wine process started meanwhile holds it.
        for _ in $(seq 40); do [ -e "/proc/$stamper" ] || break; sleep 0.05; done
        kill "$stamper" 2> /dev/null || true
        wait "$stamper" || true
        stop "$sim"
        if [ -n "${before:-}" ]; then
            # The field's changes, as the Linux program's watcher prints them, after a line of its own.
            # Each change at the probe's own stamp, on this clock: the probe's clock plus the
            # smallest difference of any of its lines' arrival here to its stamp (see WatchText).
            { echo; awk 'NR == FNR {if ($2 == "clock" || $2 == "text") {d = $1 - $3; if (!n++ || d < offset) offset = d}; next}
                         $2 == "text" {at = $3 + offset; $1 = $2 = $3 = ""; printf "%.6f%s\n", at, $0}' \
                  "$work/win.screen" "$work/win.screen"; } > "$work/win.changes"
            tally_codes "$work/habit.sim" "$work/win.changes" "$before" "$after" >> "$work/habit.$name"
            [ -z "$latency" ] || code_latencies "$work/habit.sim" "$work/win.changes" >> "$work/windows.latency" 2> /dev/null
        fi
        before=
    done
}
if windows_promise_wanted; then
    echo "Windows under Wine, the promise ($RUNS runs of ${LINE_SECONDS} s per reader) ..." >&2
    code_field=$(awk '/CardCodeFieldId = / {gsub(/[^0-9]/, "", $3); print $3}' win32/WindowIds.h)
    mkfifo "$work/win.in" "$work/win.out"
    # COM5's link goes into the prefix, which the first program's wine-run.sh makes (about 20 s).
    for _ in $(seq 1200); do [ -f "$wine_prefix/system.reg" ] && break; sleep 0.1; done
    : > "$work/windows.latency"
    windows_reader_habit win_paced --latency --count --every 730
    windows_reader_habit win_paced_packets --count --every 730 --packets 16
fi

if grep -q . "$work/sim.err" 2> /dev/null; then
    echo "The simulators complained (a full queue would cost codes):" >&2
    sort "$work/sim.err" | uniq -c >&2
fi

# --- the table -----------------------------------------------------------------------------------
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (a != "n/a" && b > 0) printf "%.2f", a / b; else print "n/a"}'; }
at_most() { awk -v a="$1" -v b="$2" 'BEGIN {print (a == "n/a") ? "n/a" : (a <= b) ? "yes" : "NO"}'; }
row() { printf '%-76s %14s %12s %6s  %-18s %s\n' "$@"; }

echo
echo "Vorlin Desktop benchmark, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) CPUs, Xvfb; medians of $RUNS runs${ONLY:+; only $ONLY}"
any_windows_wanted && echo "Windows rows: $(WINEDEBUG=-all wine --version 2> /dev/null) with the null display driver; $(basename "$WINDOWS_PROGRAM") against bench-bare-window-win32.exe"
row "figure" "vorlin-desktop" "reference" "ratio" "target" "met"
if wanted startup; then
    su_v=$(median < "$work/startup.vorlin"); su_b=$(median < "$work/startup.bare")
    mem_v=$(awk '{printf "%.1f\n", $1 / 1024}' "$work/hwm.vorlin" | median)
    mem_b=$(awk '{printf "%.1f\n", $1 / 1024}' "$work/hwm.bare" | median)
    row "start-up to window mapped (ms)" "$su_v" "$su_b" "$(ratio "$su_v" "$su_b")" "ratio <= 1.10" \
        "$(at_most "$(ratio "$su_v" "$su_b")" 1.10)"
    pa_v=$(median < "$work/painted.vorlin"); pa_b=$(median < "$work/painted.bare")
    row "start-up to the window's first paint (ms)" "$pa_v" "$pa_b" "$(ratio "$pa_v" "$pa_b")" "" ""
    row "peak resident memory, VmHWM (MiB)" "$mem_v" "$mem_b" "$(ratio "$mem_v" "$mem_b")" "ratio <= 1.10" \
        "$(at_most "$(ratio "$mem_v" "$mem_b")" 1.10)"
fi
if wanted idle; then
    cpu_b=$(median < "$work/cpu.bare"); cpu_f=$(median < "$work/cpu.focused")
    cpu_i=$(median < "$work/cpu.idle"); cpu_c=$(median < "$work/cpu.connected")
    cpu_note="(ms per ${IDLE_SECONDS} s)"
    row "CPU idle, disconnected $cpu_note" "$cpu_i" "$cpu_b" "$(ratio "$cpu_i" "$cpu_b")" "about 0 (<= 10)" \
        "$(at_most "$cpu_i" 10)"
    row "CPU idle, connected, no codes $cpu_note" "$cpu_c" "$cpu_b" "$(ratio "$cpu_c" "$cpu_b")" "about 0 (<= 10)" \
        "$(at_most "$cpu_c" 10)"
    row "  reference: bare window, line edit focused" "" "$cpu_f" "" "" ""
fi
if wanted wakeups; then
    wk_b=$(median < "$work/wakeups.bare"); wk_i=$(median < "$work/wakeups.idle")
    wk_c=$(median < "$work/wakeups.connected"); wk_r=$(median < "$work/wakeups.released")
    wk_note="(per ${WAKE_SECONDS} s)"
    row "wake-ups, disconnected, never connected $wk_note" "$wk_i" "$wk_b" "$(ratio "$wk_i" "$wk_b")" \
        "about 0 (<= 2)" "$(at_most "$wk_i" 2)"
    row "wake-ups, connected, no codes $wk_note" "$wk_c" "$wk_b" "$(ratio "$wk_c" "$wk_b")" \
        "about 0 (<= 2)" "$(at_most "$wk_c" 2)"
    row "wake-ups, after Rozłącz $wk_note" "$wk_r" "$wk_b" "$(ratio "$wk_r" "$wk_b")" \
        "about 0 (<= 2)" "$(at_most "$wk_r" 2)"
fi
if wanted latency; then
    p50=$(percentile 50 < "$work/latency"); p99=$(percentile 99 < "$work/latency")
    row "code-to-screen latency p50 (ms, $codes_seen codes)" "$p50" "-" "-" "<= 50" "$(at_most "$p50" 50)"
    row "code-to-screen latency p99 (ms)" "$p99" "-" "-" "<= 60" "$(at_most "$p99" 60)"
    row "code-to-screen latency max (ms)" "$(percentile 100 < "$work/latency")" "-" "-" "" ""
    row "codes sent but never shown" "$codes_lost" "-" "-" "0" "$(at_most "$codes_lost" 0)"
fi
habit_rows() {  # NAME DESCRIPTION TARGET-FOR-MISSED
    local wrong shown missed sent
    read -r wrong shown missed sent < <(awk '{w += $1; s += $2; m += $3; t += $4} END {print w + 0, s + 0, m + 0, t + 0}' "$work/habit.$1")
    row "codes shown that no card sent, $2" "$wrong/$shown" "-" "-" "0" "$(at_most "$wrong" 0)"
    row "codes sent but never shown, $2" "$missed/$sent" "-" "-" "$3" \
        "$([ "$3" = - ] || at_most "$missed" "$3")"
}
if wanted habits; then
    habit_rows every25 "every 25 ms" -
    habit_rows every60 "every 60 ms" -
    habit_rows every150 "every 150 ms" 0
    habit_rows held "held card" 0
    habit_rows noise "held card, a stray byte a second before each" 0
fi
if wanted stalls; then
    habit_rows stalled "held card, program stopped at random" -
    habit_rows stalled_packets "held card, 16 ms USB packets, program stopped" -
    row "  times the program was stopped, both" "$(wc -l < "$work/stalls.count")" "" "" "" ""
fi
if wanted connects; then
    habit_rows connects "connecting onto a held card ($((RUNS * CONNECTS)) connects)" -
fi
if wanted dropping; then
    habit_rows stray1 "1 stray byte 5-38 ms before each card" -
    habit_rows stray2 "2 stray bytes 5-38 ms before each card" -
    habit_rows stray4 "4 stray bytes 5-38 ms before each card" -
    habit_rows heldup "stray byte, 100 ms rest, card, in one hold-up" -
    read -r wrong shown < <(awk '{w += $1; s += $2} END {print w + 0, s + 0}' "$work/habit.flood")
    row "codes shown during floods (250 ms of every 730, no card sent)" "$shown" "-" "-" "0" "$(at_most "$shown" 0)"
    wk_l=$(median < "$work/left.wakeups"); cpu_l=$(median < "$work/left.cpu")
    row "wake-ups per second, a card left on a reader repeating every 30 ms" "$wk_l" "-" "-" "<= 30" \
        "$(at_most "$wk_l" 30)"
    cpu_l=$(awk -v ms="$cpu_l" -v s="$WAKE_SECONDS" 'BEGIN {printf "%.2f", ms / s / 10}')
    row "CPU, the same card left on (% of one core)" "$cpu_l" "-" "-" "<= 2" "$(at_most "$cpu_l" 2)"
fi
if wanted promise; then
    habit_rows paced "a card every 730 ms, byte by byte" 0
    habit_rows paced_packets "a card every 730 ms, 16 ms USB packets" 0
    habit_rows stray_cr "stray byte 8-30 ms before a code ending 0D" -
    habit_rows stray_cr_packets "stray byte 8-30 ms before a code ending 0D, 16 ms packets" -
    habit_rows stray_lf "stray byte 8-30 ms before a code ending 0A" -
    habit_rows stray_lf_packets "stray byte 8-30 ms before a code ending 0A, 16 ms packets" -
    for stuck in 00 FF; do
        for length in "" _short; do
            read -r shown < <(awk '{s += $2} END {print s + 0}' "$work/habit.stuck$stuck$length")
            [ -z "$length" ] && what="250 ms (60 bytes)" || what="42 ms (10 bytes)"
            row "codes shown, line stuck on $stuck for $what of every 730 ms" "$shown" "-" "-" "0" \
                "$(at_most "$shown" 0)"
        done
    done
    habit_rows busy "held card beside eight busy loops" -
fi
if wanted look; then
    row "one look, at the rest that shows a code (us)" "$(look ShowsACode)" "-" "-" "" ""
    row "one look, finding nothing (us)" "$(look FindsNothing)" "-" "-" "" ""
fi
# Over the runs that showed a window; "n/a" when none did (a program that shows no window).
windows_median() { if [ -s "$1" ]; then median < "$1"; else echo n/a; fi; }
windows_spread() { if [ -s "$1" ]; then sort -g "$1" | sed -n '1h; ${x; G; s/\n/-/p}'; else echo n/a; fi; }
windows_cpu_share() { awk -v ms="$1" -v s="$IDLE_SECONDS" 'BEGIN {if (ms == "n/a") print ms; else printf "%.2f", ms / s / 10}'; }
if windows_wanted; then
    su_v=$(windows_median "$work/windows.startup.program"); su_b=$(windows_median "$work/windows.startup.bare")
    # No target for the ratio: the bare window loads neither the common controls (status bar,
    # tooltips) nor the C++ runtime, which the program cannot do without; the row tells what they cost.
    row "Windows, Wine: start-up to window visible (ms)" "$su_v" "$su_b" "$(ratio "$su_v" "$su_b")" "" ""
    row "  spread over the runs, fastest-slowest (ms)" "$(windows_spread "$work/windows.startup.program")" \
        "$(windows_spread "$work/windows.startup.bare")" "" "" ""
    echo "  (CreateProcessW to the window visible: a Wine process's own start included; the Wine session," \
        "its services and desktop process were running already)"
    mem_v=$(windows_median "$work/windows.peak.program"); mem_b=$(windows_median "$work/windows.peak.bare")
    row "Windows, Wine: peak working set, = VmHWM (MiB)" "$mem_v" "$mem_b" "$(ratio "$mem_v" "$mem_b")" "" ""
    size_v=$(stat -c %s "$program_exe"); size_b=$(stat -c %s "$bare_exe")
    row "Windows: .exe size, stripped (KB)" "$((size_v / 1024))" "$((size_b / 1024))" \
        "$(ratio "$size_v" "$size_b")" "<= 500" "$(at_most "$size_v" 512000)"
    cpu_v=$(windows_median "$work/windows.cpu.program"); cpu_b=$(windows_median "$work/windows.cpu.bare")
    row "Windows, Wine: CPU idle (ms per ${IDLE_SECONDS} s)" "$cpu_v" "$cpu_b" "$(ratio "$cpu_v" "$cpu_b")" \
        "about 0 (<= 10)" "$(at_most "$cpu_v" 10)"
    row "  the same as a share of one core (%)" "$(windows_cpu_share "$cpu_v")" "$(windows_cpu_share "$cpu_b")" "" "" ""
    wk_v=$(windows_median "$work/windows.wakeups.program"); wk_b=$(windows_median "$work/windows.wakeups.bare")
    row "Windows, Wine: wake-ups idle (per ${IDLE_SECONDS} s)" "$wk_v" "$wk_b" "$(ratio "$wk_v" "$wk_b")" \
        "0" "$(at_most "$wk_v" 0)"
    wc_v=$(windows_median "$work/windows.connected.program"); wc_b=$(windows_median "$work/windows.connected.bare")
    beyond=$(awk -v a="$wc_v" -v b="$wc_b" 'BEGIN {if (a == "n/a" || b == "n/a") print "n/a"; else print a - b}')
    row "Windows, Wine: wake-ups, connected to a silent reader (per ${IDLE_SECONDS} s)" "$wc_v" "$wc_b" \
        "$(ratio "$wc_v" "$wc_b")" "" ""
    row "  beyond the bare window waiting on the same port (program's own)" "$beyond" "-" "" "0" \
        "$(at_most "$beyond" 0)"
    wr_v=$(windows_median "$work/windows.released.program")
    row "Windows, Wine: wake-ups, after Rozłącz (per ${IDLE_SECONDS} s)" "$wr_v" "$wk_b" \
        "$(ratio "$wr_v" "$wk_b")" "0" "$(at_most "$wr_v" 0)"
fi
if windows_promise_wanted; then
    lines=$(wc -l < "$work/windows.latency")
    p50=n/a p99=n/a
    [ "$lines" -eq 0 ] || { p50=$(percentile 50 < "$work/windows.latency"); p99=$(percentile 99 < "$work/windows.latency"); }
    row "Windows, Wine: code-to-screen latency p50 (ms, $lines codes)" "$p50" "-" "-" "<= 50" "$(at_most "$p50" 50)"
    row "Windows, Wine: code-to-screen latency p99 (ms)" "$p99" "-" "-" "<= 60" "$(at_most "$p99" 60)"
    habit_rows win_paced "Windows: a card every 730 ms, byte by byte" 0
    habit_rows win_paced_packets "Windows: a card every 730 ms, 16 ms USB packets" 0
fi
if any_windows_wanted; then
    if [ -s "$work/windows.failed" ]; then
        echo "Windows runs that showed no window:"
        sort "$work/windows.failed" | uniq -c
    fi
elif [ -n "$windows_skipped" ]; then
    echo "Windows rows left out: $windows_skipped"
fi
