#!/usr/bin/env bash
# The desktop entry a user gets, from an install (`install` mode) or from the tarball and its script
# (`tarball` mode), in a folder whose name has a space, a "%" and the characters that Exec quoting
# escapes. The entry must pass desktop-file-validate, and its Exec and Icon, read back as a desktop
# reads them, must name the program and icon that were unpacked. `install` also stages an install
# under DESTDIR, as a packager does; `tarball` also runs the script by a relative path with CDPATH
# set, and from a folder whose name is not UTF-8, which it must refuse.
# `deb` makes the Debian package and checks it as Debian's tools do (its fields and dependencies,
# every file with its mode, lintian, the entry and the AppStream data), then installs it for real
# into a throwaway root with dpkg, runs the program installed there, and removes it again.
# Usage: packaging_test.sh install|tarball|deb BUILD_FOLDER CMAKE CPACK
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
    # The package's layout is left out: a program in bin/ would keep its settings elsewhere.
    [ ! -e "$folder/bin" ] || fail "a plain install lays out the package's files too"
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
deb)
    "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" > "$work/cpack.log" 2>&1 ||
        fail "cpack -G DEB fails: $(cat "$work/cpack.log")"
    debs=("$work"/package/*.deb)
    [ ${#debs[@]} -eq 1 ] || fail "expected one package, got: ${debs[*]}"
    deb=${debs[0]}
    [ "$(basename "$deb")" = "vorlin-desktop_1.0-1_$(dpkg --print-architecture).deb" ] || fail "named $(basename "$deb")"
    field() { dpkg-deb --field "$deb" "$1"; }
    [ "$(field Package)" = vorlin-desktop ] || fail "Package: $(field Package)"
    [ "$(field Version)" = 1.0-1 ] || fail "Version: $(field Version)"
    # What dpkg-shlibdeps found the program linked against, and what it loads without linking.
    depends=$(field Depends)
    for needed in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libxtst6 qt6-translations-l10n fonts-dejavu-core; do
        [[ ", $depends," == *", $needed "* || ", $depends," == *", $needed,"* ]] || fail "Depends lacks $needed: $depends"
    done
    # apt can meet every dependency here: no name is misspelt, no version is out of reach.
    apt-get install --simulate "$deb" > "$work/simulate.log" 2>&1 ||
        fail "apt cannot install it: $(cat "$work/simulate.log")"

    # Every file, with its mode and owner; folders are root's and 0755.
    dpkg-deb --contents "$deb" > "$work/contents"
    awk '$1 !~ /^d/ { print $1, $2, $6 }' "$work/contents" | sort > "$work/files"
    sort > "$work/expected-files" <<FILES
-rwxr-xr-x root/root ./usr/bin/vorlin-desktop
-rw-r--r-- root/root ./usr/share/applications/vorlin-desktop.desktop
-rw-r--r-- root/root ./usr/share/doc/vorlin-desktop/changelog.Debian.gz
-rw-r--r-- root/root ./usr/share/doc/vorlin-desktop/copyright
-rw-r--r-- root/root ./usr/share/icons/hicolor/scalable/apps/vorlin-desktop.svg
-rw-r--r-- root/root ./usr/share/man/man1/vorlin-desktop.1.gz
-rw-r--r-- root/root ./usr/share/metainfo/org.vorlin.VorlinDesktop.metainfo.xml
FILES
    diff "$work/expected-files" "$work/files" > "$work/files.diff" || fail "the package's files differ: $(cat "$work/files.diff")"
    ! awk '$1 ~ /^d/ && ($1 != "drwxr-xr-x" || $2 != "root/root")' "$work/contents" | grep -q . ||
        fail "a folder that is not root's 0755: $(cat "$work/contents")"

    lintian --fail-on error --no-tag-display-limit "$deb" > "$work/lintian.log" 2>&1 ||
        fail "lintian finds errors: $(cat "$work/lintian.log")"

    dpkg-deb -x "$deb" "$work/unpacked"
    unpacked="$work/unpacked"
    ! readelf -S "$unpacked/usr/bin/vorlin-desktop" | grep -q '\.symtab' || fail "the program is not stripped"
    entry="$unpacked/usr/share/applications/vorlin-desktop.desktop"
    desktop-file-validate "$entry" || fail "desktop-file-validate rejects the package's entry"
    # The menu starts the program on the PATH, with the icon of the theme.
    [ "$(key Exec "$entry")" = vorlin-desktop ] || fail "Exec is $(key Exec "$entry")"
    [ -f "$unpacked/usr/share/icons/hicolor/scalable/apps/$(key Icon "$entry").svg" ] ||
        fail "no icon named $(key Icon "$entry") in the package"
    metainfo="$unpacked/usr/share/metainfo/org.vorlin.VorlinDesktop.metainfo.xml"
    appstreamcli validate --no-net "$metainfo" > "$work/appstream.log" 2>&1 ||
        fail "appstreamcli rejects the metainfo: $(cat "$work/appstream.log")"
    grep -q '<launchable type="desktop-id">vorlin-desktop.desktop</launchable>' "$metainfo" ||
        fail "the metainfo does not name the package's entry"

    # Installed for real, into a root of its own: dpkg's database there knows no other package, so
    # the dependencies (checked above against this machine's) are not asked for.
    root="$work/root"
    mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
    touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
    dpkg --root="$root" --force-depends --install "$deb" > "$work/dpkg-install.log" 2>&1 ||
        fail "dpkg cannot install it: $(cat "$work/dpkg-install.log")"
    [ "$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status}' vorlin-desktop)" = "install ok installed" ] ||
        fail "dpkg does not list it as installed"
    installed="$root/usr/bin/vorlin-desktop"
    version=$(QT_QPA_PLATFORM=offscreen "$installed" --version 2> /dev/null)
    [ "$version" = "Vorlin Desktop 1.0" ] || fail "the installed program says '$version' to --version"
    # Installed in a folder named bin, it keeps each user's settings in the user's own folder.
    help=$(HOME="$work/home" XDG_CONFIG_HOME= QT_QPA_PLATFORM=offscreen "$installed" --help 2> /dev/null)
    [[ "$help" == *"This copy's settings file: $work/home/.config/vorlin-desktop/vorlin-desktop.ini"* ]] ||
        fail "the installed program's settings file is not the user's: $help"

    dpkg --root="$root" --purge vorlin-desktop > "$work/dpkg-purge.log" 2>&1 ||
        fail "dpkg cannot remove it: $(cat "$work/dpkg-purge.log")"
    left=$(find "$root" -mindepth 1 -path "$root/var" -prune -o -print)
    [ -z "$left" ] || fail "removing it leaves: $left"
    ;;
*)
    fail "unknown mode $mode"
    ;;
esac
echo "passed: $mode"
