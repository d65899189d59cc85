#!/usr/bin/env bash
# The hidden road: the reaper's eye, the welcome, the loading window, the pages, a new phrase
# asked in an input box of fixed size, which cannot be maximised, whose title the manager shows
# whole, saved with Alt+S, the credits, and the oracle showing the new phrase.
source "$(dirname "$0")/lib.sh" "$@"

# The title bar of window ID as the screen shows it, saved as NAME.png among the artifacts.
title_bar() {
    local id=$1 name=$2 fx fy fw cy
    read -r fx fy fw _ < <("$XWIN" frame "$id")
    read -r _ cy _ < <("$XWIN" client "$id")
    timeout 10 /usr/bin/import -window root -crop "${fw}x$((cy - fy))+$fx+$fy" +repage "$ARTIFACTS/$name.png"
}

# The title that the manager drew in the title bar saved as NAME.png is whole: the same title as
# the manager draws it on a wide window is found there. Both are blurred, so that the glyphs' places
# to a fraction of a pixel do not count; a title cut to "Alter...frase" differs three times as much.
check_title_whole() {
    local name=$1 title=$2 ref_pid wide w h score
    xmessage -title "$title" -geometry 800x60+0+0 " " 2>/dev/null &
    ref_pid=$!
    wide=$(wait_window "^$title\$")
    xdotool windowactivate --sync "$wide" 2>/dev/null || true
    sleep 0.5
    title_bar "$wide" "$name-wide"
    kill "$ref_pid"
    # The text alone: the bar without its edges, the icon on its left and the buttons on its right,
    # trimmed of the bar's colours, which some managers shade from top to bottom.
    read -r w h < <(/usr/bin/identify -format "%w %h\n" "$ARTIFACTS/$name-wide.png")
    /usr/bin/convert "$ARTIFACTS/$name-wide.png" -crop "$((w - 5 * h))x$((h - 2 * (h / 6)))+$((3 * h / 2))+$((h / 6))" \
        +repage -fuzz 25% -trim +repage -blur 0x1 "$ARTIFACTS/$name-title.png"
    /usr/bin/convert "$ARTIFACTS/$name.png" -blur 0x1 "$ARTIFACTS/$name-blurred.png"
    score=$({ /usr/bin/compare -metric RMSE -dissimilarity-threshold 1 -subimage-search \
        "$ARTIFACTS/$name-blurred.png" "$ARTIFACTS/$name-title.png" null: 2>&1 || true; } |
        sed -n 's/.*(\([0-9.e-]*\)).*/\1/p' | head -n 1)
    awk -v s="$score" 'BEGIN { exit !(s != "" && s < 0.09) }' ||
        fail "the title bar $name.png does not show \"$title\" whole (difference ${score:-unknown})"
}

start_program
oracle=$(wait_window "É só perguntar que eu adivinho")
xdotool windowfocus --sync "$oracle"
shot "$oracle" prompt-before 120 5160 3000 195

wizard=$(open_wizard "$oracle")
sleep 0.3
/usr/bin/import -window root "$ARTIFACTS/wizard-page1.png"

# Page 1 sits at 3360,2280 in the wizard; its controls are placed within it.
page() { click_at "$wizard" $((3360 + $1)) $((2280 + $2)); }
page $((240 + 600)) $((1080 + 120))        # "Altera Frase"
ask=$(wait_window "Alterar frase")
check_fixed_dialog "$ask" "the input box"
xdotool windowfocus --sync "$ask"
sleep 0.5
title_bar "$ask" input-title
# Plain letters: xdotool borrows a spare keycode for each accented one, which races under load.
xdotool type --delay 30 "O outro lado responde"
xdotool key Return
wait_gone "Alterar frase"
[ "$DESKTOP" = bare ] || check_title_whole input-title "Alterar frase"
page $((3960 + 240)) $((2280 + 180))       # ">>" to page 2
page $((2520 + 240)) $((2160 + 180))       # ">>" to page 3
page $((3840 + 240)) $((1920 + 180))       # ">>" to page 4
sleep 0.2
/usr/bin/import -window root "$ARTIFACTS/wizard-page4.png"
xdotool windowfocus --sync "$wizard"
xdotool key alt+s

credits=$(wait_window "CRÉDITOS")
wait_gone "Bem Vindo ao Config do Velmora KIVO"
saved=$(sqlite3 "$WORK/app/Kivo.mdb" "SELECT lbl1caption FROM Config LIMIT 1")
[ "$saved" = "O outro lado responde" ] || fail "the Config row holds '$saved'"

sleep 2 # the opening sequence plays
/usr/bin/import -window root "$ARTIFACTS/credits.png"
xdotool windowfocus --sync "$credits"
xdotool key Return
wait_gone "CRÉDITOS"
sleep 0.3
focused=$(xdotool getwindowfocus)
[ "$focused" = "$oracle" ] || fail "the oracle window is not active again (focus on $focused)"
shot "$oracle" prompt-after 120 5160 3000 195
[ "$(pixels_differ prompt-before prompt-after)" -gt 50 ] || fail "the oracle does not show the new prompt"
echo "1 passed, 0 failed"
