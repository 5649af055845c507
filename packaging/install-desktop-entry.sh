#!/usr/bin/env bash
# Puts Vorlin Desktop in this user's application menu: writes a desktop entry that starts the
# program beside this script, with the icon beside it. Run it again after moving the folder.
# Usage: install-desktop-entry.sh [--final-folder FOLDER | --by-name] [APPLICATIONS]
#   APPLICATIONS  where the entry goes (default: ~/.local/share/applications)
#   --final-folder FOLDER  name FOLDER in the entry instead of this script's folder: for a staged
#                 install (DESTDIR), whose files are moved to FOLDER after this runs
#   --by-name     name the program and the icon by their names alone, as the Debian package
#                 installs them: the program on the PATH, the icon in the icon theme
set -euo pipefail
# With CDPATH set, `cd` to a relative folder prints where it went, which would end up in $here.
unset CDPATH

here=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd)
final=$here
by_name=false
if [ "${1-}" = --final-folder ]; then
    final=${2:?--final-folder needs a folder}
    shift 2
elif [ "${1-}" = --by-name ]; then
    by_name=true
    shift
fi
program="$final/vorlin-desktop"
icon="$final/share/icons/hicolor/scalable/apps/vorlin-desktop.svg"
if $by_name; then
    program=vorlin-desktop
    icon=vorlin-desktop
fi
applications=${1:-${XDG_DATA_HOME:-$HOME/.local/share}/applications}

if ! $by_name && [ ! -x "$here/vorlin-desktop" ]; then
    echo "$0: no program at $here/vorlin-desktop" >&2
    exit 1
fi
# A desktop entry is UTF-8 text, one line per key: such a folder name cannot be written into one.
if [[ "$final" == *[[:cntrl:]]* ]]; then
    echo "$0: the folder's name has a control character; move the program to a plainly named folder" >&2
    exit 1
fi
if ! printf '%s' "$final" | iconv -f UTF-8 -t UTF-8 > /dev/null 2>&1; then
    echo "$0: the folder's name is not UTF-8 text; move the program to a plainly named folder" >&2
    exit 1
fi

# A value's own escapes: a backslash is written as two.
escape_value() {
    local value=$1
    value=${value//'\'/'\\'}
    printf '%s' "$value"
}

# One argument of Exec: quoted, with the characters that stay special inside quotes escaped, and
# "%" doubled since a lone one begins a field code.
quote_argument() {
    local argument=$1
    argument=${argument//'\'/'\\'}
    argument=${argument//'"'/'\"'}
    argument=${argument//'`'/'\`'}
    argument=${argument//'$'/'\$'}
    argument=${argument//'%'/'%%'}
    printf '"%s"' "$argument"
}

# A plain name needs no quoting; a path may.
exec=$(escape_value "$(quote_argument "$program")")
$by_name && exec=$program

mkdir -p "$applications"
entry="$applications/vorlin-desktop.desktop"
cat > "$entry.new" <<ENTRY
[Desktop Entry]
Type=Application
Version=1.0
Name=Vorlin Desktop
Comment=Pokazuje kod karty odczytany przez czytnik na porcie szeregowym
Comment[en]=Shows the code of each card a serial card reader reads
Keywords=karta;czytnik;kod karty;port szeregowy;RFID;
Keywords[en]=card;reader;card code;serial port;RFID;
Exec=$exec
Icon=$(escape_value "$icon")
Terminal=false
Categories=Utility;
ENTRY
mv "$entry.new" "$entry"
echo "Installed $entry"
