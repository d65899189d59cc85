#!/usr/bin/env bash
# Qt's own dialogs speak Portuguese whatever the locale: the colour chooser opened by "Altera Cor",
# then the message box that its Cancel brings, under an English and a Portuguese locale. Windows
# are found by the plain-letter part of their titles, since WM_NAME is not UTF-8 under LANG=C.
source "$(dirname "$0")/lib.sh" "$@"
for locale in C pt_BR.UTF-8; do
    start_program LANG="$locale" LC_ALL=
    oracle=$(wait_window "perguntar que eu adivinho")
    # WM_NAME is typed STRING, which is Latin-1: "É só " is C9 20 73 F3 20 in it, in either locale.
    xprop -id "$oracle" -f WM_NAME 8x WM_NAME | grep -q "^WM_NAME(STRING) = 0xc9, 0x20, 0x73, 0xf3, 0x20, 0x70," ||
        fail "the oracle's WM_NAME is not Latin-1 under LANG=$locale: $(xprop -id "$oracle" -f WM_NAME 8x WM_NAME)"
    xdotool windowfocus --sync "$oracle"
    wizard=$(open_wizard "$oracle")
    click_at "$wizard" $((3360 + 1560 + 600)) $((2280 + 1080 + 120)) # "Altera Cor"
    chooser=$(wait_window "Selecionar cor")
    sleep 0.3
    /usr/bin/import -window root "$ARTIFACTS/colour-chooser-$locale.png"
    xdotool search --onlyvisible --name "^Select Color$" >/dev/null 2>&1 && fail "an English colour chooser under LANG=$locale"
    xdotool windowfocus --sync "$chooser"
    xdotool key Escape
    wait_gone "Selecionar cor"
    wait_window "^Kivo$" >/dev/null
    xdotool key Return
    wait_gone "^Kivo$"
    kill "$APP_PID"
    wait "$APP_PID" 2>/dev/null || true
    APP_PID=
done
echo "1 passed, 0 failed"
