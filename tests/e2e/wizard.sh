#!/usr/bin/env bash
# The hidden road: the reaper's eye, the welcome, the loading window, the pages, a new phrase
# saved with Alt+S, the credits, and the oracle showing the new phrase.
source "$(dirname "$0")/lib.sh" "$@"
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
xdotool windowfocus --sync "$ask"
# Plain letters: xdotool borrows a spare keycode for each accented one, which races under load.
xdotool type --delay 30 "O outro lado responde"
xdotool key Return
wait_gone "Alterar frase"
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
