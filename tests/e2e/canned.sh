#!/usr/bin/env bash
# Without a hidden answer the button answers at once from the canned answers.
source "$(dirname "$0")/lib.sh" "$@"
start_program
win=$(wait_window "É só perguntar que eu adivinho")
xdotool windowfocus --sync "$win"
shot "$win" canned-before 240 4035 6015 615
click_at "$win" 5640 5940
sleep 0.3
shot "$win" canned-after 240 4035 6015 615
[ "$(pixels_differ canned-before canned-after)" -gt 100 ] || fail "no canned answer in the band"
echo "1 passed, 0 failed"
