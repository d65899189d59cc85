#!/usr/bin/env bash
# Rows of the phrase editor dragged with the mouse on a real display: the first question dropped
# between the third and the fourth, then Ctrl+S; the file holds the new order, and the dragged
# question's bytes as they were.
# Usage: editor-drag.sh BUILD_DIR ARTIFACTS_DIR XCLOSE
build=$1
source "$(dirname "$0")/lib.sh" "$build/kivo" "$build/Kivo.mdb" "$2" "$3"
cp "$build/kivo-frases" "$WORK/app/kivo-frases"
db=$WORK/app/Kivo.mdb
order() { sqlite3 "$db" "SELECT hex(Perg) FROM Pergs ORDER BY rowid LIMIT 4" | tr '\n' ' '; }
read -r q1 q2 q3 q4 <<<"$(order)"

(cd "$WORK/app" && exec ./kivo-frases) >"$WORK/kivo-frases.log" 2>&1 &
APP_PID=$!
win=$(wait_window "Frases do Kivo")
sleep 0.3
window_origin "$win"
# The rows as the editor lays them out on this display: the first row's middle 102 pixels down,
# each row 22 pixels high. The drop lands in the upper half of the fourth row, above it.
x=$((WX + 200))
xdotool mousemove "$x" $((WY + 102)) mousedown 1
for y in 106 112 120 130 140 150 158 162; do
    xdotool mousemove "$x" $((WY + y))
    sleep 0.05
done
sleep 0.2
xdotool mouseup 1
sleep 0.3
shot_window "$win" editor-dragged
xdotool key ctrl+s
expected="$q2 $q3 $q1 $q4 "
for _ in $(seq 40); do
    [ "$(order)" = "$expected" ] && break
    sleep 0.05
done
[ "$(order)" = "$expected" ] || fail "the first four questions are now $(order), not $expected"
xdotool key ctrl+q
wait_exit
[ "$EXIT_STATUS" -eq 0 ] || fail "the editor ended with status $EXIT_STATUS"
echo "1 passed, 0 failed"
