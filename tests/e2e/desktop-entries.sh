#!/usr/bin/env bash
# Every desktop entry shipped is valid, and each one starts its program: from the unpacked
# program folder (whose path has a space, and whose place no entry can know in advance), launched
# the way GLib-based file managers do, from elsewhere; and as register-desktop.sh installs it.
# An entry NAME.desktop starts the program NAME, whose windows carry that class.
# Usage: desktop-entries.sh BUILD_DIR ARTIFACTS_DIR XCLOSE
build=$1
source "$(dirname "$0")/lib.sh" "$build/kivo" "$build/Kivo.mdb" "$2" "$3"
packaging="$(cd "$(dirname "$0")/../../packaging" && pwd)"
folder="$WORK/Pasta do Kivo"
home="$WORK/home"
cmake --install "$build" --prefix "$folder" >/dev/null
HOME=$home XDG_DATA_HOME= "$folder/register-desktop.sh" >/dev/null

valid() {
    desktop-file-validate "$1" >"$WORK/validate.log" 2>&1 || fail "$1 is not a valid desktop entry: $(cat "$WORK/validate.log")"
    [ ! -s "$WORK/validate.log" ] || fail "$1 draws remarks: $(cat "$WORK/validate.log")"
}

# Launches ENTRY through GLib from the root folder, with the files given after it.
launch() {
    (cd / && /usr/bin/python3 -c 'import sys
from gi.repository import Gio
info = Gio.DesktopAppInfo.new_from_filename(sys.argv[1])
files = [Gio.File.new_for_path(path) for path in sys.argv[2:]]
sys.exit(0 if info and info.launch(files, None) else 1)' "$@") || fail "GLib cannot launch $1"
}

# Launches ENTRY and waits for a window of PROGRAM; closes it.
starts() {
    local entry=$1 program=$2 win=
    launch "$entry"
    for _ in $(seq 200); do
        win=$(xdotool search --onlyvisible --classname "^$program\$" 2>/dev/null | head -n 1 || true)
        [ -n "$win" ] && break
        sleep 0.05
    done
    [ -n "$win" ] || fail "$entry started no window of $program"
    "$XCLOSE" "$win"
    for _ in $(seq 200); do
        xdotool search --onlyvisible --classname "^$program\$" >/dev/null 2>&1 || return 0
        sleep 0.05
    done
    fail "$program did not close after $entry started it"
}

entries=0
for entry in "$packaging"/*.desktop; do
    valid "$entry"
    name=$(basename "$entry")
    [ -f "$folder/$name" ] || fail "$name is not in the program folder"
    valid "$folder/$name"
    starts "$folder/$name" "${name%.desktop}"
    registered="$home/.local/share/applications/$name"
    [ -f "$registered" ] || fail "register-desktop.sh does not install $name"
    valid "$registered"
    starts "$registered" "${name%.desktop}"
    entries=$((entries + 1))
done
[ "$entries" -gt 0 ] || fail "no desktop entry is shipped"
# The phrase editor's entries hand it the file they are given, as "Abrir com" does.
mkdir -p "$WORK/Outra pasta"
cp "$build/Kivo.mdb" "$WORK/Outra pasta/Ensaio.mdb"
for entry in "$folder/kivo-frases.desktop" "$home/.local/share/applications/kivo-frases.desktop"; do
    launch "$entry" "$WORK/Outra pasta/Ensaio.mdb"
    # xdotool finds a window by its WM_NAME, Latin-1, where the dash is a hyphen.
    win=$(wait_window "Ensaio.mdb - Frases do Kivo")
    "$XCLOSE" "$win"
    wait_gone "Ensaio.mdb - Frases do Kivo"
done
echo "1 passed, 0 failed"
