#!/usr/bin/env bash
# Two monitors of different heights, their bottoms aligned (a laptop beside a taller screen): every
# window's frame, dialogs included, lies whole on one monitor, where a place of the layout would
# have put it where no monitor shows; the wizard fills the laptop's screen, and each dialog is owned
# by the window that opened it. Needs XVFB_SCREEN=2560x1024.
source "$(dirname "$0")/lib.sh" "$@"

MONITORS=("0 256 1024 768" "1024 0 1536 1024")
xrandr --setmonitor laptop 1024/271x768/203+0+256 screen >/dev/null
xrandr --setmonitor tall 1536/406x1024/271+1024+0 none >/dev/null

# The frame as the manager draws it: sets FX FY FW FH.
read_frame() { read -r FX FY FW FH < <("$XWIN" frame "$1") || fail "window $1 is gone"; }

# The laptop's whole screen, but for a border that some managers leave out of the frame they state.
fills_laptop() {
    [ $((FX + FW)) -eq 1024 ] && [ $((FY + FH)) -eq 1024 ] && [ "$FX" -ge 0 ] && [ "$FX" -le 8 ] &&
        [ "$FY" -ge 256 ] && [ "$FY" -le 264 ]
}

on_a_monitor() {
    local monitor mx my mw mh
    for monitor in "${MONITORS[@]}"; do
        read -r mx my mw mh <<<"$monitor"
        [ "$FX" -ge "$mx" ] && [ "$FY" -ge "$my" ] && [ $((FX + FW)) -le $((mx + mw)) ] &&
            [ $((FY + FH)) -le $((my + mh)) ] && return 0
    done
    return 1
}

# The window's frame settles whole inside one monitor.
check_on_a_monitor() {
    local id=$1 name=$2
    for _ in $(seq 40); do
        read_frame "$id"
        on_a_monitor && echo "ok: $name at $FX,$FY ${FW}x$FH" && return 0
        sleep 0.05
    done
    fail "$name's frame at $FX,$FY ${FW}x$FH lies off every monitor"
}

# The dialog is owned by the window that opened it.
check_owner() {
    local id=$1 name=$2 owner=$3 got
    got=$(xprop -id "$id" WM_TRANSIENT_FOR | sed -n 's/.*window id # //p')
    [ -n "$got" ] && [ $((got)) -eq "$owner" ] || fail "$name is owned by '${got:-nothing}', not by $owner"
}

start_program
oracle=$(wait_window "perguntar que eu adivinho")
check_on_a_monitor "$oracle" "the oracle"
xdotool windowfocus --sync "$oracle"

click_at "$oracle" 2587 1867 2
welcome=$(wait_window "Velmora Corporation")
check_on_a_monitor "$welcome" "the welcome"
check_owner "$welcome" "the welcome" "$oracle"
xdotool windowfocus --sync "$welcome"
xdotool key Return
wizard=$(wait_window "Bem Vindo ao Config do Velmora KIVO")
wait_gone "CARREGANDO SISTEMA"
for _ in $(seq 40); do
    read_frame "$wizard"
    fills_laptop && break
    sleep 0.05
done
fills_laptop || fail "the wizard's frame is $FX,$FY ${FW}x$FH, not the laptop's screen 0,256 1024x768"
/usr/bin/import -window root "$ARTIFACTS/wizard.png"

wizard_click "$wizard" $((240 + 600)) $((1080 + 120)) # "Altera Frase"
input=$(wait_window "Alterar frase")
check_on_a_monitor "$input" "the input box"
check_owner "$input" "the input box" "$wizard"
check_fixed_dialog "$input" "the input box"
/usr/bin/import -window root "$ARTIFACTS/input-box.png"
xdotool windowfocus --sync "$input"
xdotool key Escape
wait_gone "Alterar frase"

wizard_click "$wizard" $((1560 + 600)) $((1080 + 120)) # "Altera Cor"
chooser=$(wait_window "Selecionar cor")
check_on_a_monitor "$chooser" "the colour chooser"
xdotool windowfocus --sync "$chooser"
xdotool key Escape
wait_gone "Selecionar cor"
unchanged=$(wait_window "^Kivo$")
check_on_a_monitor "$unchanged" "\"Cor não alterada\""
check_owner "$unchanged" "\"Cor não alterada\"" "$wizard"
xdotool windowfocus --sync "$unchanged"
xdotool key Return
wait_gone "^Kivo$"

tick_bold_to_last_page "$wizard"
save_wizard "$wizard"
credits=$(wait_window "CRÉDITOS")
sleep 2 # the opening sequence plays
check_on_a_monitor "$credits" "the credits"
/usr/bin/import -window root "$ARTIFACTS/credits.png"
click_at "$credits" $((5160 + 457)) $((5280 + 202)) # "OK"
wait_gone "CRÉDITOS"

"$XCLOSE" "$oracle"
wait_exit
[ "$EXIT_STATUS" -eq 0 ] || fail "the program ended with status $EXIT_STATUS"
echo "1 passed, 0 failed"
