#!/usr/bin/env bash
# The installed program folder, as the archive unpacks it, starts and performs the trick, and
# its desktop entry registers for the folder it lies in.
# Usage: installed.sh BUILD_DIR ARTIFACTS_DIR XCLOSE
set -euo pipefail
build=$1
folder=$(mktemp -d)
home=$(mktemp -d)
trap 'rm -rf "$folder" "$home"' EXIT
cmake --install "$build" --prefix "$folder/Kivo" >/dev/null
for f in kivo kivo-frases Kivo.mdb icons/kivo.png icons/kivo-16.png icons/kivo.ico icons/kivo-frases.png kivo.desktop \
    kivo-frases.desktop register-desktop.sh LEIA-ME.txt; do
    [ -e "$folder/Kivo/$f" ] || { echo "FAIL: $f is not installed" >&2; exit 1; }
done
cmp -s "$folder/Kivo/LEIA-ME.txt" "$(dirname "$0")/../../packaging/LEIA-ME.txt" ||
    { echo "FAIL: the installed guide is not packaging/LEIA-ME.txt" >&2; exit 1; }
[ -w "$folder/Kivo/Kivo.mdb" ] || { echo "FAIL: the installed database is not writable" >&2; exit 1; }
HOME=$home XDG_DATA_HOME= "$folder/Kivo/register-desktop.sh" >/dev/null
entry="$home/.local/share/applications/kivo.desktop"
grep -qx "Exec=\"$folder/Kivo/kivo\"" "$entry" || { echo "FAIL: the desktop entry does not run the folder's program" >&2; exit 1; }
[ -f "$home/.local/share/icons/hicolor/32x32/apps/kivo.png" ] || { echo "FAIL: no icon registered" >&2; exit 1; }
bash "$(dirname "$0")/trick.sh" "$folder/Kivo/kivo" "$folder/Kivo/Kivo.mdb" "$2" "$3"
