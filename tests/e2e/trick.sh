#!/usr/bin/env bash
# The trick as the operator performs it: ";", the hidden answer, Enter, then the button.
source "$(dirname "$0")/lib.sh" "$@"
start_program
win=$(wait_window "É só perguntar que eu adivinho")
xdotool windowfocus --sync "$win"
click_at "$win" 3000 5580

shot "$win" box-empty 120 5400 6135 375
xdotool type --delay 40 ";Maria"
xdotool key Return
shot "$win" box-spelled 120 5400 6135 375
[ "$(pixels_differ box-empty box-spelled)" -gt 50 ] || fail "the box did not spell a question"

shot "$win" band-before 240 4035 6015 615
click_at "$win" 5640 5940
# The left part of the wall burns from about 0.8 s to 4.1 s after the click.
sleep 2
shot "$win" mid-reveal 0 3900 6375 1000
shot "$win" mid-reveal-left 120 4035 3000 850
/usr/bin/import -window root "$ARTIFACTS/mid-reveal-screen.png"
# Fire is bright where the picture beneath is dark.
bright=$(/usr/bin/convert "$ARTIFACTS/mid-reveal-left.png" -colorspace Gray -threshold 50% -format "%[fx:mean]" info:)
awk -v b="$bright" 'BEGIN { exit !(b > 0.3) }' || fail "no flame wall mid-reveal (bright share $bright)"

sleep 3.5
shot "$win" band-after 240 4035 6015 615
[ "$(pixels_differ band-before band-after)" -gt 100 ] || fail "the answer band did not change"
shot "$win" box-after 120 5400 6135 375
[ "$(pixels_differ box-empty box-after)" -lt 50 ] || fail "the box was not emptied after the reveal"
echo "1 passed, 0 failed"
