#!/usr/bin/env bash
# The desktop entry a user gets, from an install (`install` mode) or from the tarball and its script
# (`tarball` mode), in a folder whose name has a space, a "%" and the characters that Exec quoting
# escapes. The entry must pass desktop-file-validate, and its Exec and Icon, read back as a desktop
# reads them, must name the program and icon that were unpacked.
# Usage: packaging_test.sh install|tarball BUILD_FOLDER CMAKE CPACK
set -euo pipefail

mode=$1 build=$2 cmake=$3 cpack=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/vorlin-packaging.XXXXXX")
trap 'rm -rf "$work"' EXIT

folder="$work/"'Anna'"'"'s apps 100% $HOME `x` "q"'
# CMake's install takes a backslash in the prefix for a separator; unpacking by hand does not.
[ "$mode" = install ] || folder+=' back\slash'
fail() { echo "FAILED: $*" >&2; exit 1; }

# A value as the Desktop Entry rules read it: \s \n \t \r \\ first, then for Exec the quoting of
# one argument and the doubled "%".
unescape_value() {
    local value=$1 out= i c
    for ((i = 0; i < ${#value}; i++)); do
        c=${value:i:1}
        if [ "$c" = '\' ]; then
            ((i += 1))
            case ${value:i:1} in
                s) c=' ' ;; n) c=$'\n' ;; t) c=$'\t' ;; r) c=$'\r' ;; '\') c='\' ;;
                *) fail "unknown escape in: $value" ;;
            esac
        fi
        out+=$c
    done
    printf '%s' "$out"
}
exec_program() {
    local value=$1 out= i c
    [ "${value:0:1}" = '"' ] && [ "${value: -1}" = '"' ] || fail "Exec is not one quoted argument: $value"
    value=${value:1:${#value}-2}
    for ((i = 0; i < ${#value}; i++)); do
        c=${value:i:1}
        if [ "$c" = '\' ]; then
            ((i += 1))
            c=${value:i:1}
            case $c in '"' | '`' | '$' | '\') ;; *) fail "stray backslash in Exec: $value" ;; esac
        elif [ "$c" = '%' ]; then
            ((i += 1))
            [ "${value:i:1}" = '%' ] || fail "a field code in Exec: $value"
        elif [[ "$c" == [\"\`\$] ]]; then
            fail "unescaped $c in Exec: $value"
        fi
        out+=$c
    done
    printf '%s' "$out"
}
key() { sed -n "s/^$1=//p" "$2"; }

case $mode in
install)
    "$cmake" --install "$build" --prefix "$folder" > "$work/install.log"
    unpacked=$folder
    entry="$folder/share/applications/vorlin-desktop.desktop"
    ;;
tarball)
    "$cpack" --config "$build/CPackConfig.cmake" -B "$work/package" > "$work/cpack.log"
    tarballs=("$work"/package/vorlin-desktop-*.tar.gz)
    [ ${#tarballs[@]} -eq 1 ] || fail "expected one tarball, got: ${tarballs[*]}"
    mkdir -p "$folder"
    tar -xzf "${tarballs[0]}" -C "$folder"
    unpacked=$(find "$folder" -mindepth 1 -maxdepth 1 -type d)
    [ "$(basename "$unpacked")" = "$(basename "${tarballs[0]}" .tar.gz)" ] || fail "unpacks to $unpacked"
    for file in vorlin-desktop install-desktop-entry.sh README.md LICENSE \
                share/icons/hicolor/scalable/apps/vorlin-desktop.svg; do
        [ -f "$unpacked/$file" ] || fail "$file is not in the tarball"
    done
    [ ! -e "$unpacked/share/applications" ] || fail "the tarball carries an entry with the packer's paths"
    ! readelf -S "$unpacked/vorlin-desktop" | grep -q '\.symtab' || fail "the program is not stripped"
    HOME="$work/home" XDG_DATA_HOME= "$unpacked/install-desktop-entry.sh" > /dev/null
    entry="$work/home/.local/share/applications/vorlin-desktop.desktop"
    ;;
*)
    fail "unknown mode $mode"
    ;;
esac

[ -f "$entry" ] || fail "no entry at $entry"
desktop-file-validate "$entry" || fail "desktop-file-validate rejects $entry"
grep -q '^Keywords=' "$entry" || fail "no Keywords"
program=$(exec_program "$(unescape_value "$(key Exec "$entry")")")
icon=$(unescape_value "$(key Icon "$entry")")
[ "$program" = "$unpacked/vorlin-desktop" ] || fail "Exec names '$program', not the unpacked program"
[ "$icon" = "$unpacked/share/icons/hicolor/scalable/apps/vorlin-desktop.svg" ] || fail "Icon names '$icon'"
version=$(QT_QPA_PLATFORM=offscreen "$program" --version 2> /dev/null)
[ "$version" = "Vorlin Desktop 1.0" ] || fail "the program there says '$version' to --version"
echo "passed: $mode"
