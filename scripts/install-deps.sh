#!/usr/bin/env bash
# Installs the Debian packages needed to build, run and test Vorlin Desktop, and any extra packages
# named on the command line. Packages already installed are skipped; apt runs only when something is
# missing (as root, or through sudo).
set -euo pipefail

packages=(
    cmake make g++
    clang               # the second compiler the tests are built with
    dpkg-dev            # dpkg-buildflags: Debian's hardening flags for that build; dpkg-shlibdeps for the package
    qt6-base-dev        # Qt 6 Widgets, uic and moc
    qt6-svg-dev         # Qt SVG, which draws the program's icon while it is built
    qt6-translations-l10n  # Qt's own texts in Polish (context menus, standard buttons)
    desktop-file-utils  # desktop-file-validate, which checks the installed desktop entry
    lintian             # checks the Debian package against Debian's rules
    appstream           # appstreamcli, which checks the package's AppStream data
    libgtest-dev        # GoogleTest
    libx11-dev libxtst-dev  # Xlib and its XTest extension, which type a code into another window
    xvfb x11-xkb-utils  # an X server of the tests' own, and setxkbmap for its keyboard layouts
    fonts-dejavu-core   # a sans-serif and a monospaced face for the windows
    "$@"
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
