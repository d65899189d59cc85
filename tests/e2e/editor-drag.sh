#!/usr/bin/env bash
# Rows of the phrase editor dragged with the mouse on a real display: the first question dropped
# a few rows lower, then Ctrl+S; the file holds the new order. Then Ctrl+D duplicates it.
# Usage: editor-drag.sh BUILD_DIR ARTIFACTS_DIR XCLOSE
build=$1
source "$(dirname "$0")/lib.sh" "$build/kivo" "$build/Kivo.mdb" "$2" "$3"
cp "$build/kivo-frases" "$WORK/app/kivo-frases"
db=$WORK/app/Kivo.mdb
# The first ten questions, as hex, one a line.
first_ten() { sqlite3 "$db" "SELECT hex(Perg) FROM Pergs ORDER BY rowid LIMIT 10"; }
before=$(first_ten)
dragged=$(head -n 1 <<<"$before")

(cd "$WORK/app" && exec ./kivo-frases) >"$WORK/kivo-frases.log" 2>&1 &
APP_PID=$!
win=$(wait_window "Frases do Kivo")
sleep 0.3
window_origin "$win"

# One column of a screenshot, a pixel a line: its y and its colour.
column_of() {
    /usr/bin/convert "$ARTIFACTS/$1.png" -crop "1x+$2+0" +repage -depth 8 txt:- |
        sed -n 's/^0,\([0-9]*\):.*#\([0-9A-Fa-f]*\).*/\1 \2/p'
}
# The rows lie where the editor draws them, which its fonts decide: the first row is selected as
# the file opens, and Down selects the second, so what the key changes down a column near the
# window's right edge, where no phrase reaches, is those two rows.
xdotool windowfocus --sync "$win"
shot_window "$win" editor-first-selected
xdotool key Down
sleep 0.3
shot_window "$win" editor-second-selected
xdotool key Up
edge=$(($(/usr/bin/identify -format %w "$ARTIFACTS/editor-first-selected.png") - 80))
read -r top bottom < <(paste -d ' ' <(column_of editor-first-selected "$edge") <(column_of editor-second-selected "$edge") |
    awk '$2 != $4 { if (top == "") top = $1; bottom = $1 } END { print top, bottom }')
[ -n "$top" ] || fail "Down changed nothing down the column at x $edge"
row=$(((bottom - top + 1) / 2))
[ "$row" -ge 8 ] || fail "rows of $row pixels, from $top to $bottom"
# Pressed in the middle of the first row and dropped some three rows lower; where exactly depends
# on the rows' height, so the check below does not.
x=$((WX + 200))
y=$((WY + top + row / 2))
xdotool mousemove "$x" "$y" mousedown 1
for step in 1 2 3 4 5 6 7 8; do
    xdotool mousemove "$x" $((y + step * row * 11 / 32))
    sleep 0.05
done
sleep 0.2
xdotool mouseup 1
sleep 0.3
shot_window "$win" editor-dragged
xdotool key ctrl+s
# Saved: the first question stands lower among the first ten, and the others keep their order.
moved() {
    local now
    now=$(first_ten)
    [ "$(head -n 1 <<<"$now")" != "$dragged" ] && grep -qx "$dragged" <<<"$now" &&
        [ "$(grep -vx "$dragged" <<<"$now" | head -n 8)" = "$(tail -n +2 <<<"$before" | head -n 8)" ]
}
for _ in $(seq 40); do
    moved && break
    sleep 0.05
done
moved || fail "the first ten questions are now: $(first_ten | tr '\n' ' ')"
# Ctrl+D on the dropped row, still selected, puts its copy right below it.
count() { sqlite3 "$db" "SELECT count(*) FROM Pergs WHERE Perg = (SELECT Perg FROM Pergs WHERE hex(Perg) = '$dragged')"; }
xdotool key ctrl+d ctrl+s
for _ in $(seq 40); do
    [ "$(count)" = 2 ] && break
    sleep 0.05
done
[ "$(count)" = 2 ] || fail "Ctrl+D left $(count) copies of the dropped question"
xdotool key ctrl+q
wait_exit
[ "$EXIT_STATUS" -eq 0 ] || fail "the editor ended with status $EXIT_STATUS"
echo "1 passed, 0 failed"
