#!/usr/bin/env bash
# Pastes as a real X server delivers them, with text on the clipboard and in the primary selection:
# in secret mode none of them puts anything into the question box (Ctrl+V and Ctrl+Shift+V are
# control characters, which secret mode drops), in normal mode they paste as usual.
source "$(dirname "$0")/lib.sh" "$@"
first=$(sqlite3 "$WORK/app/Kivo.mdb" "SELECT Perg FROM Pergs ORDER BY rowid LIMIT 1")
start_program
oracle=$(wait_window "É só perguntar que eu adivinho")
xdotool windowfocus --sync "$oracle"
click_at "$oracle" 3000 5580

# xclip stays behind to serve the selection until another client takes it.
offer() {
    printf '%s' "$2" | xclip -selection "$1"
    sleep 0.2
}

middle_click_box() {
    window_origin "$oracle"
    xdotool mousemove $((WX + $(px 3000))) $((WY + $(px 5580))) click 2
    sleep 0.2
}

offer clipboard SEGREDO
offer primary PRIMEIRA
xdotool type --delay 40 ";a"
xdotool key --delay 60 shift+Insert ctrl+v ctrl+shift+v
middle_click_box
shot "$oracle" box-secret 120 5400 6135 375
check_box "no paste in secret mode, nor a character of the question for Ctrl+V and Ctrl+Shift+V" "${first:0:1}"

offer clipboard SEGREDO
xdotool type --delay 40 "x"
xdotool key shift+Insert
check_box "Shift+Insert pastes in normal mode" "xSEGREDO"

offer clipboard SEGREDO
xdotool key ctrl+v
check_box "Ctrl+V pastes in normal mode" "SEGREDO"

offer primary PRIMEIRA
middle_click_box
check_box "the middle button pastes the selection in normal mode" "PRIMEIRA"

[ "$FAILURES" -eq 0 ] || fail "$FAILURES of the paste checks failed"
echo "1 passed, 0 failed"
