#!/usr/bin/env bash
# Takes pictures of the Windows program's windows as Wine draws them:
#
#     scripts/screenshot-windows.sh EXE OUTDIR [MAIN-WINDOW-CLASS [MAIN-WINDOW-TITLE]]
#
# Runs a copy of EXE (without the settings file beside it, so it shows its defaults) under Wine on a
# private X display (Xvfb), inside Wine's virtual desktop so that title bars and frames are drawn,
# and waits for its main window (class VorlinDesktopMainWindow titled "Vorlin Desktop" unless
# given). Saves OUTDIR/windows-main-window.png, then opens the settings dialog as its menu item
# would (WM_COMMAND SettingsCommand, 102, win32/WindowIds.h), saves the "Konfiguracja" dialog
# (class VorlinDesktopPortSettings) as OUTDIR/windows-konfiguracja.png, closes the dialog and then
# the program with WM_CLOSE. Ends with 1, having saved the main window, if the dialog never shows.
#
# The Wine prefix is its own, made on first use in build-screenshots/wine-prefix (about 20 s), or
# SCREENSHOT_WINEPREFIX.
set -euo pipefail

if [ $# -lt 2 ] || [ $# -gt 4 ]; then
    echo "usage: $0 EXE OUTDIR [MAIN-WINDOW-CLASS [MAIN-WINDOW-TITLE]]" >&2
    exit 2
fi
exe=$(realpath "$1")
mkdir -p "$2"
outdir=$(realpath "$2")
main_class=${3:-VorlinDesktopMainWindow}
main_title=${4:-Vorlin Desktop}
# From win32/WindowIds.h.
settings_command=102
dialog_class=VorlinDesktopPortSettings
dialog_title=Konfiguracja
[ -f "$exe" ] || { echo "$0: no such program: $1" >&2; exit 2; }

cd "$(dirname "$0")/.."
scripts/install-deps.sh g++-mingw-w64-x86-64-posix wine64 wine fonts-wine xvfb python3 > /dev/null

export WINEPREFIX=${SCREENSHOT_WINEPREFIX:-$PWD/build-screenshots/wine-prefix}
export WINEDEBUG=-all  # Wine's hints (about wine32 and the like) on every call
export WINEDLLOVERRIDES=mscoree,mshtml=  # no offers to install Mono or Gecko
desktop_size=800x600

work=$(mktemp -d "${TMPDIR:-/tmp}/vorlin-screenshot.XXXXXX")
started=()
cleanup() {
    local pid
    [ -z "${input:-}" ] || exec {input}>&-
    [ -z "${output:-}" ] || exec {output}<&-
    for pid in "${started[@]}"; do kill "$pid" 2> /dev/null || true; done
    [ ! -f "$WINEPREFIX/system.reg" ] || wineserver -k 2> /dev/null || true
    for pid in "${started[@]}"; do wait "$pid" 2> /dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# The probe that starts the program and drives its windows (its commands: the top of the file).
x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -Wall -Wextra -DUNICODE -D_UNICODE -DWIN32_LEAN_AND_MEAN \
    -DNOMINMAX -D_WIN32_WINNT=0x0A00 -municode -static -o "$work/window-probe.exe" \
    bench/WindowProbeWin32.cpp -lpsapi &
compiler=$!

# A display of our own whose screen is also a file (-fbdir): an XWD image, read below.
n=90
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 "${desktop_size}x24" -fbdir "$work" -nolisten tcp > "$work/xvfb.log" 2>&1 &
started+=($!)
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.05; done
export DISPLAY=:$n

# The X11 driver draws on the display; Wine's virtual desktop, one X window the size of the screen,
# draws the title bars and frames that there is no window manager here to draw. A crash ends the
# program instead of starting Wine's debugger.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Making the Wine prefix $WINEPREFIX ..." >&2
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    wineboot -i > /dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d x11 /f > /dev/null
    wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f > /dev/null
    wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d "$desktop_size" /f > /dev/null
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d false \
        /f > /dev/null
    # Debian's Wine does not find the fonts of fonts-wine by itself: without Tahoma the windows are
    # drawn in DejaVu Sans, and without Marlett the title bar's buttons show as "0 1 r". Fonts in the
    # prefix's own Fonts folder are found.
    cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
fi
# Settings are read when a session starts: end any session left over, start ours.
wineserver -k 2> /dev/null || true
wineserver -w
wineserver -p

wait "$compiler"
mkdir "$work/program"
cp "$exe" "$work/program/"
program="Z:${work//\//\\}\\program\\$(basename "$exe")"

# Cuts a rectangle of the screen (Xvfb's XWD file) into a PNG. Pixels of 32 bits with 8-bit colour
# fields, as Xvfb's 24-bit screens have.
cut_png() {  # LEFT TOP RIGHT BOTTOM OUT.png
    python3 - "$work/Xvfb_screen0" "$@" << 'EOF'
import struct, sys, zlib
screen, left, top, right, bottom, out = sys.argv[1], *map(int, sys.argv[2:6]), sys.argv[6]
data = open(screen, 'rb').read()
fields = struct.unpack('>25I', data[:100])
header_size, width, height = fields[0], fields[4], fields[5]
byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
masks, colours = fields[14:17], fields[19]
if bits_per_pixel != 32:
    sys.exit(f'{bits_per_pixel} bits per pixel: only 32 are read')
# Where in a pixel's 4 bytes each of red, green and blue is.
at = [(m.bit_length() - 8) // 8 for m in masks]
if byte_order == 1:
    at = [3 - i for i in at]
left, top = max(left, 0), max(top, 0)
right, bottom = min(right, width), min(bottom, height)
pixels = header_size + colours * 12
rows = bytearray()
for y in range(top, bottom):
    start = pixels + y * bytes_per_line
    row = data[start + left * 4:start + right * 4]
    rgb = bytearray(len(row) // 4 * 3)
    for colour in range(3):
        rgb[colour::3] = row[at[colour]::4]
    rows += b'\0' + rgb
def chunk(kind, body):
    return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
with open(out, 'wb') as png:
    png.write(b'\x89PNG\r\n\x1a\n')
    png.write(chunk(b'IHDR', struct.pack('>IIBBBBB', right - left, bottom - top, 8, 2, 0, 0, 0)))
    png.write(chunk(b'IDAT', zlib.compress(bytes(rows), 9)))
    png.write(chunk(b'IEND', b''))
EOF
}

mkfifo "$work/probe.in" "$work/probe.out"
wine "$work/window-probe.exe" --class "$main_class" --title "$main_title" "$program" \
    < "$work/probe.in" > "$work/probe.out" 2> "$work/probe.err" &
started+=($!)
exec {input}> "$work/probe.in" {output}< "$work/probe.out"
ask() {  # COMMAND; sets answer to the probe's answer, without the CR
    echo "$1" >&"$input"
    IFS= read -r -t 30 -u "$output" answer || answer=
    answer=${answer%$'\r'}
}
IFS= read -r -t 60 -u "$output" answer || answer=
answer=${answer%$'\r'}
read -r word _ _ left top right bottom <<< "$answer"
if [ "${word:-}" != window ]; then
    echo "$0: no window of class $main_class titled \"$main_title\" showed (${answer:-no answer})" >&2
    cat "$work/probe.err" >&2
    exit 1
fi
sleep 1  # until it is drawn
cut_png "$left" "$top" "$right" "$bottom" "$outdir/windows-main-window.png"
echo "$outdir/windows-main-window.png: $main_class, $((right - left))x$((bottom - top)) at $left,$top"

status=0
ask "command $settings_command"
if [ "$answer" != done ]; then
    echo "$0: the main window did not handle command $settings_command (${answer:-no answer})" >&2
    status=1
else
    ask "find $dialog_class $dialog_title"
    read -r word left top right bottom <<< "$answer"
    if [ "${word:-}" = window ]; then
        sleep 1
        cut_png "$left" "$top" "$right" "$bottom" "$outdir/windows-konfiguracja.png"
        echo "$outdir/windows-konfiguracja.png: $dialog_class, $((right - left))x$((bottom - top)) at $left,$top"
        ask close
        [ "$answer" = closed ] || echo "$0: the dialog did not close on WM_CLOSE (${answer:-no answer})" >&2
    else
        echo "$0: no window of class $dialog_class titled \"$dialog_title\" showed within 5 s of" \
            "command $settings_command; windows-konfiguracja.png not made" >&2
        status=1
    fi
fi

exec {input}>&-
IFS= read -r -t 15 -u "$output" answer || answer=
answer=${answer%$'\r'}
[ "$answer" = "exit 0" ] || echo "$0: the program's end: ${answer:-no answer}" >&2
exit $status
