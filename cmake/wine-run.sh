#!/usr/bin/env bash
# Runs a Windows program under Wine in the given prefix, which is made on first use for tests:
#     wine-run.sh PREFIX PROGRAM.exe [ARGUMENTS...]
# The prefix has no display (Wine's null driver: windows exist and take messages but are never
# drawn), a crash ends the program with a failure instead of starting Wine's debugger, and COM5 and
# COM15 are the symbolic link PREFIX/com5.pty, which a test points at a pseudo-terminal of its own.
set -euo pipefail

export WINEPREFIX=$1
shift
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}  # no offers to install Mono or Gecko

make_prefix() {
    local staging=$WINEPREFIX.new
    rm -rf "$staging"
    mkdir -p "$staging"
    WINEPREFIX=$staging wineboot -i 9>&-
    WINEPREFIX=$staging wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null
    WINEPREFIX=$staging wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
        /v Debugger /d false /f >/dev/null
    # The link need not exist yet; the tests point it at a pseudo-terminal of their own. COM15 leads
    # to the same line: a port above COM9, which opens only by its device-namespace name.
    local port
    for port in COM5 COM15; do
        WINEPREFIX=$staging wine reg add 'HKLM\Software\Wine\Ports' /v $port /d "$WINEPREFIX/com5.pty" \
            /f >/dev/null
    done
    # Settings are read when a session starts.
    WINEPREFIX=$staging wineserver -k || true
    WINEPREFIX=$staging wineserver -w
    mv "$staging" "$WINEPREFIX"
}

# Two programs may start at once (a parallel build lists tests, ctest -j runs them): the first
# makes the prefix and starts the session, the others wait for it.
mkdir -p "$(dirname "$WINEPREFIX")"
exec 9>"$WINEPREFIX.lock"
flock 9
[ -f "$WINEPREFIX/system.reg" ] || make_prefix
# One Wine session serves the programs of a test run, and ends a while after the last. The session
# and the services its first program starts must not keep this program's output open: whoever
# reads it (ctest) would wait for the session to end. So a session is started here, with a program
# of its own.
if wineserver -p30 </dev/null >/dev/null 2>&1 9>&-; then
    wine cmd.exe /c exit </dev/null >/dev/null 2>&1 9>&- || true
fi
exec 9>&-

exec wine "$@"
