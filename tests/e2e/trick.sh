#!/usr/bin/env bash
# The trick as the operator performs it: ";", the hidden answer, Enter, then the button.
source "$(dirname "$0")/lib.sh" "$@"
start_program
win=$(wait_window "É só perguntar que eu adivinho")
xdotool windowfocus --sync "$win"
click_at "$win" 3000 5580

perform_trick "$win"
shot "$win" box-after 120 5400 6135 375
[ "$(pixels_differ box-empty box-after)" -lt 50 ] || fail "the box was not emptied after the reveal"
echo "1 passed, 0 failed"
