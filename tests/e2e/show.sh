#!/usr/bin/env bash
# A performer's show with real keys: Esc mends a trick without a trace, control keys leave the
# answer alone, the keyboard comes back to the box after a click, a Null question is passed over,
# and F11 plays it all full screen on the 1280x1024 display, then gives the window back. Each
# reveal of "Bia" must look exactly like the first one, which was typed without a slip.
source "$(dirname "$0")/lib.sh" "$@"
sqlite3 "$WORK/app/Kivo.mdb" "UPDATE Pergs SET Perg = NULL WHERE rowid = 2"
third=$(sqlite3 "$WORK/app/Kivo.mdb" "SELECT Perg FROM Pergs ORDER BY rowid LIMIT 1 OFFSET 2")
start_program
oracle=$(wait_window "É só perguntar que eu adivinho")
# The file's check tells of the Null question as the window opens.
told=$(wait_window "^Kivo$")
xdotool windowfocus --sync "$told"
xdotool key Return
wait_gone "^Kivo$"
xdotool windowfocus --sync "$oracle"
click_at "$oracle" 3000 5580
sleep 0.3
shot "$oracle" box-empty 120 5400 6135 375

ok() { echo "ok: $1"; }
miss() {
    echo "FAIL: $1" >&2
    FAILURES=$((FAILURES + 1))
}

# reveal_bia NAME: Enter, Alt+P and the whole reveal; the band it leaves is saved as band-NAME.
# same_band NAME CHECK: that band looks exactly as the first one.
# box_empty_now NAME CHECK: the box looks as empty as at the start.
reveal_bia() {
    xdotool key --delay 40 Return alt+p
    sleep 5.5
    shot "$oracle" "band-$1" 240 4035 6015 615
}
same_band() {
    if [ "$(pixels_differ band-first "band-$1")" -lt 20 ]; then ok "$2"; else miss "$2"; fi
}
box_empty_now() {
    shot "$oracle" "box-$1" 120 5400 6135 375
    if [ "$(pixels_differ box-empty "box-$1")" -lt 50 ]; then ok "$2"; else miss "$2"; fi
}

xdotool type --delay 40 ";Bia"
reveal_bia first

# The reveal moved on to the second question, which is Null: the third one spells.
xdotool type --delay 40 ";abc"
check_box "a Null question is passed over" "${third:0:3}"
# The hidden "abc" is forgotten.
xdotool key Escape

xdotool type --delay 40 ";Ana"
xdotool key Escape
box_empty_now esc-mid-answer "Esc mid-answer empties the box at once"
xdotool type --delay 40 ";Bia"
reveal_bia after-esc
same_band after-esc "after Esc mid-answer, the reveal shows the second answer alone"

click_at "$oracle" 5640 5940
sleep 0.3
xdotool type --delay 40 ";Lu"
shot "$oracle" box-after-click 120 5400 6135 375
if [ "$(pixels_differ box-empty box-after-click)" -gt 50 ]; then
    ok "after a canned answer given with the mouse, the keys go to the box"
else
    miss "after a canned answer given with the mouse, the keys go to the box"
fi
xdotool key Tab Escape
box_empty_now esc-on-button "Esc with the keyboard on the button empties the box"
xdotool type --delay 40 ";Bia"
reveal_bia after-canned
same_band after-canned "after a canned answer and Esc, the reveal shows the new answer alone"

xdotool key --delay 40 semicolon B ctrl+a ctrl+e i a
reveal_bia control-keys
same_band control-keys "Ctrl+A and Ctrl+E leave the answer as it was"

# F11: the stage, the whole screen, the window's 430 by 431 pixels scaled by the largest factor
# that fits, centred on black.
read -r wx wy ww wh < <("$XWIN" client "$oracle")
xdotool key F11
stage=
for _ in $(seq 100); do
    stage=$(wait_window "É só perguntar que eu adivinho")
    read -r _ _ sw sh < <("$XWIN" client "$stage") || true
    [ "${sw:-0}" = 1280 ] && [ "${sh:-0}" = 1024 ] && break
    stage=
    sleep 0.05
done
[ -n "$stage" ] || fail "F11 showed no window over the whole screen"
read -r k ox oy < <(awk -v w="$ww" -v h="$wh" 'BEGIN { k = 1280 / w; if (1024 / h < k) k = 1024 / h;
    printf "%f %d %d\n", k, (1280 - w * k) / 2, (1024 - h * k) / 2 }')
# A point given in the window's twips, where the stage shows it.
on_stage() { awk -v k="$k" -v ox="$ox" -v oy="$oy" -v x="$1" -v y="$2" \
    'BEGIN { printf "%d %d\n", ox + x / 15 * k, oy + y / 15 * k }'; }
xdotool windowfocus --sync "$stage"
timeout 10 /usr/bin/import -window "$stage" "$ARTIFACTS/stage.png"
/usr/bin/convert "$ARTIFACTS/stage.png" -crop "$((ox - 2))x1024+0+0" +repage "$ARTIFACTS/stage-left.png"
[ "$(/usr/bin/convert "$ARTIFACTS/stage-left.png" -format "%[max]" info:)" = 0 ] || miss "the stage is black around"

xdotool type --delay 40 ";Bia"
xdotool key Return
read -r bx by < <(on_stage 5640 5940)
xdotool mousemove "$bx" "$by" click 1
sleep 5.5
read -r lx ly < <(on_stage 240 4035)
bw=$(awk -v k="$k" 'BEGIN { printf "%d", 6015 / 15 * k }')
bh=$(awk -v k="$k" 'BEGIN { printf "%d", 615 / 15 * k }')
timeout 10 /usr/bin/import -window "$stage" -crop "${bw}x${bh}+${lx}+${ly}" +repage "$ARTIFACTS/stage-band.png"
/usr/bin/convert "$ARTIFACTS/band-first.png" -resize "${bw}x${bh}!" "$ARTIFACTS/band-first-scaled.png"
distance=$(/usr/bin/compare -metric RMSE "$ARTIFACTS/stage-band.png" "$ARTIFACTS/band-first-scaled.png" null: 2>&1 |
    sed -n 's/.*(\(.*\)).*/\1/p' || true)
if awk -v d="$distance" 'BEGIN { exit !(d != "" && d < 0.08) }'; then
    ok "the trick plays on the stage, and its answer reads there scaled up (distance $distance)"
else
    miss "the trick plays on the stage, and its answer reads there scaled up (distance $distance)"
fi

# The wizard opens from the stage as from the window, and the stage is there once it closes.
read -r hx hy < <(on_stage 2587 1867)
xdotool mousemove "$hx" "$hy" click --repeat 2 --delay 80 1
welcome=$(wait_window "Velmora Corporation")
xdotool windowfocus --sync "$welcome"
xdotool key Return
wizard=$(wait_window "Bem Vindo ao Config do Velmora KIVO")
wait_gone "CARREGANDO SISTEMA"
"$XCLOSE" "$wizard"
wait_gone "Bem Vindo ao Config do Velmora KIVO"
ok "the wizard opens from the stage"

xdotool windowfocus --sync "$stage"
xdotool key F11
wait_gone_id() {
    for _ in $(seq 200); do
        xdotool search --onlyvisible --name "É só perguntar que eu adivinho" 2>/dev/null | grep -qx "$1" || return 0
        sleep 0.05
    done
    fail "the stage is still there"
}
wait_gone_id "$stage"
oracle=$(wait_window "É só perguntar que eu adivinho")
read -r x y w h < <("$XWIN" client "$oracle")
if [ "$x $y $w $h" = "$wx $wy $ww $wh" ]; then
    ok "F11 again gives the window back at its place and size"
else
    miss "F11 again gives the window back at its place and size: $x $y $w $h, not $wx $wy $ww $wh"
fi
xdotool windowfocus --sync "$oracle"
xdotool type --delay 40 "oi"
check_box "the window takes the keys again" "oi"

[ "$FAILURES" -eq 0 ] || fail "$FAILURES of the show's checks failed"
echo "1 passed, 0 failed"
