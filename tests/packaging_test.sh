#!/usr/bin/env bash
# The desktop entry a user gets, from an install (`install` mode) or from the tarball and its script
# (`tarball` mode), in a folder whose name has a space, a "%" and the characters that Exec quoting
# escapes. The entry must pass desktop-file-validate, and its Exec and Icon, read back as a desktop
# reads them, must name the program and icon that were unpacked. `install` also stages an install
# under DESTDIR, as a packager does; `tarball` also runs the script by a relative path with CDPATH
# set, and from a folder whose name is not UTF-8, which it must refuse.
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

# The entry at $1 names the program and icon in folder $2, and the program lying in folder $3
# (default $2; a staged install's files are not yet where the entry says) answers --version.
check_entry() {
    local entry=$1 named=$2 lies=${3:-$2} program icon version
    [ -f "$entry" ] || fail "no entry at $entry"
    desktop-file-validate "$entry" || fail "desktop-file-validate rejects $entry"
    grep -q '^Keywords=' "$entry" || fail "no Keywords in $entry"
    program=$(exec_program "$(unescape_value "$(key Exec "$entry")")")
    icon=$(unescape_value "$(key Icon "$entry")")
    [ "$program" = "$named/vorlin-desktop" ] || fail "Exec names '$program', not $named/vorlin-desktop"
    [ "$icon" = "$named/share/icons/hicolor/scalable/apps/vorlin-desktop.svg" ] || fail "Icon names '$icon'"
    version=$(QT_QPA_PLATFORM=offscreen "$lies/vorlin-desktop" --version 2> /dev/null)
    [ "$version" = "Vorlin Desktop 1.0" ] || fail "the program in $lies says '$version' to --version"
}

case $mode in
install)
    # A packager's staged install: every file under DESTDIR, nothing at the prefix itself, and an
    # entry that names the prefix, where the files will be.
    stage="$work/stage"
    DESTDIR=$stage "$cmake" --install "$build" --prefix "$folder" > "$work/staged-install.log" ||
        fail "the staged install fails"
    [ ! -e "$folder" ] || fail "the staged install wrote outside DESTDIR"
    check_entry "$stage$folder/share/applications/vorlin-desktop.desktop" "$folder" "$stage$folder"

    "$cmake" --install "$build" --prefix "$folder" > "$work/install.log"
    check_entry "$folder/share/applications/vorlin-desktop.desktop" "$folder"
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
    check_entry "$work/home/.local/share/applications/vorlin-desktop.desktop" "$unpacked"

    # Run by a relative path from a shell whose CDPATH leads `cd` to print where it went.
    (cd "$folder" && HOME="$work/home-cdpath" XDG_DATA_HOME= CDPATH=".:$work" \
        "$(basename "$unpacked")/install-desktop-entry.sh" > /dev/null) || fail "the script fails with CDPATH set"
    check_entry "$work/home-cdpath/.local/share/applications/vorlin-desktop.desktop" "$unpacked"

    # A folder name that is not UTF-8 (é in Latin-1) cannot be written into an entry: refused.
    latin1="$work/"$'caf\xe9'
    mkdir "$latin1"
    tar -xzf "${tarballs[0]}" -C "$latin1"
    if HOME="$work/home-latin1" XDG_DATA_HOME= "$latin1/$(basename "$unpacked")/install-desktop-entry.sh" \
        > "$work/latin1.out" 2> "$work/latin1.err"; then
        fail "the script accepts a folder name that is not UTF-8: $(cat "$work/latin1.out")"
    fi
    grep -q 'not UTF-8' "$work/latin1.err" || fail "the refusal does not say why: $(cat "$work/latin1.err")"
    [ ! -e "$work/home-latin1/.local/share/applications/vorlin-desktop.desktop" ] ||
        fail "the script wrote an entry for a folder name that is not UTF-8"
    ;;
*)
    fail "unknown mode $mode"
    ;;
esac
echo "passed: $mode"
