#!/bin/sh
# Adds Kivo to the desktop's application menu for the current user, from the folder this script
# lies in (the unpacked program folder). Run it again after moving the folder.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
apps="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
icons="${XDG_DATA_HOME:-$HOME/.local/share}/icons/hicolor"
mkdir -p "$apps" "$icons/48x48/apps" "$icons/32x32/apps" "$icons/16x16/apps"
cp "$here/icons/kivo.png" "$icons/32x32/apps/kivo.png"
cp "$here/icons/kivo-16.png" "$icons/16x16/apps/kivo.png"
cp "$here/icons/kivo-frases.png" "$icons/48x48/apps/kivo-frases.png"
# The oracle and its phrase editor, each run from this folder; the editor takes the file it is given.
for program in kivo kivo-frases; do
    sed -e "s|^Exec=.* %f\$|Exec=\"$here/$program\" %f|;t" -e "s|^Exec=.*|Exec=\"$here/$program\"|" -e "/^Icon=/a Path=$here" \
        "$here/$program.desktop" >"$apps/$program.desktop"
    echo "Registered: $apps/$program.desktop"
done
