#!/usr/bin/env bash
# Keys with modifiers as a real X server sends them, on a Portuguese keyboard: AltGr characters
# are characters like any other, Alt makes access keys or nothing, and Ctrl+Enter and
# Ctrl+Backspace are the characters 10 and 127, which secret mode drops. What reached the question
# box is read back through the clipboard (Ctrl+A, Ctrl+C), which the box takes as usual in normal
# mode.
source "$(dirname "$0")/lib.sh" "$@"
first=$(sqlite3 "$WORK/app/Kivo.mdb" "SELECT Perg FROM Pergs ORDER BY rowid LIMIT 1")
second=$(sqlite3 "$WORK/app/Kivo.mdb" "SELECT Perg FROM Pergs ORDER BY rowid LIMIT 1 OFFSET 1")
start_program
oracle=$(wait_window "É só perguntar que eu adivinho")
# The layout changes while the program runs, as when a user switches layouts: Xvfb hands a client
# that connects after the change a keymap in which AltGr reaches no third level.
setxkbmap -layout pt || fail "no Portuguese keyboard layout"
sleep 0.3
xdotool windowfocus --sync "$oracle"
click_at "$oracle" 3000 5580

# AltGr is ISO_Level3_Shift on this layout: AltGr+2 "@", AltGr+e "€", AltGr+7 "{", AltGr+8 "[".
xdotool key --delay 40 a ISO_Level3_Shift+2 ISO_Level3_Shift+e ISO_Level3_Shift+7 ISO_Level3_Shift+8
check_box "AltGr characters reach the box" "a@€{["

xdotool key --delay 40 b alt+x alt+semicolon c
check_box "Alt with a letter or ';' types nothing" "bc"

# Backspace's 8 would take the "h" back and spell a second character of the question; the 127 of
# Ctrl+Backspace is dropped, and spells nothing. The "h" stays hidden: the button starts a reveal,
# which moves on to the second question.
xdotool key --delay 40 semicolon h ctrl+BackSpace
check_box "Ctrl+Backspace is dropped in secret mode, not taken as Backspace" "${first:0:1}"
click_at "$oracle" 5640 5940
sleep 6
click_at "$oracle" 3000 5580

xdotool key --delay 40 alt+semicolon d e
check_box "Alt+; in the empty box starts no secret mode" "de"

# Each captured key shows the next character of the current question, the second one since the
# reveal above moved the question on; Ctrl+Enter neither shows one nor ends secret mode.
xdotool key --delay 40 semicolon f ctrl+Return g
check_box "Ctrl+Enter is dropped in secret mode and does not end it" "${second:0:2}"

# Enter and keypad Enter press the focused question button: a canned answer each time.
xdotool key --delay 40 Return ctrl+a BackSpace
shot "$oracle" band-0 240 4035 6015 615
xdotool key Tab Return
sleep 0.3
shot "$oracle" band-1 240 4035 6015 615
xdotool key KP_Enter
sleep 0.3
shot "$oracle" band-2 240 4035 6015 615
for step in 1 2; do
    if [ "$(pixels_differ "band-$((step - 1))" "band-$step")" -gt 100 ]; then
        echo "ok: Enter number $step on the focused button gives an answer"
    else
        echo "FAIL: Enter number $step on the focused button gave no answer" >&2
        FAILURES=$((FAILURES + 1))
    fi
done

[ "$FAILURES" -eq 0 ] || fail "$FAILURES of the key checks failed"
echo "1 passed, 0 failed"
