#!/usr/bin/env bash
# The whole road on a real desktop (KIVO_DESKTOP): a secret question and its reveal; the hidden
# entry, the oracle reached with Alt+Tab over the wizard and back, the wizard dragged, moved and
# resized yet staying in place with its backdrop whole, a change on page 1 made by a click, the pages
# walked and "Sim"; the credits and their OK; keys typed into the oracle afterwards, where the saved
# look shows; the oracle minimised and brought back; the program's end. Every step checks, as the
# window manager sees them, the windows' types and states, which window is on top, which one is
# active and holds the keyboard, and where the frames lie.
source "$(dirname "$0")/lib.sh" "$@"

ORACLE="É só perguntar que eu adivinho"
LOADING="CARREGANDO SISTEMA"
WIZARD="Bem Vindo ao Config do Velmora KIVO"
CREDITS="CRÉDITOS"
managed=true
[ "$DESKTOP" = bare ] && managed=false

# Starts watching for the window TITLE to map; await_mapped then sets MAPPED to its id and the
# states it carried at the map.
watch_map() {
    "$XWIN" await-map "$1" >"$WORK/map-$2" &
    WATCH_PID=$!
    sleep 0.1 # the watch selects its events before the window can appear
}
await_mapped() {
    wait "$WATCH_PID" || fail "no window '$1' mapped"
    MAPPED=$(cat "$WORK/map-$2")
}

# A normal top-level window, owned by no other; kept off the task bar and pager, or not.
check_kind() {
    local id=$1 name=$2 taskbar=$3 states
    xprop -id "$id" _NET_WM_WINDOW_TYPE | grep -qx "_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_NORMAL" ||
        fail "$name is not a plain normal window: $(xprop -id "$id" _NET_WM_WINDOW_TYPE)"
    xprop -id "$id" WM_TRANSIENT_FOR | grep -q "not found" || fail "$name has a transient owner"
    states=$(xprop -id "$id" _NET_WM_STATE)
    case $taskbar in
        off)
            [[ $states == *_NET_WM_STATE_SKIP_TASKBAR* && $states == *_NET_WM_STATE_SKIP_PAGER* ]] ||
                fail "$name is not kept off the task bar and pager: $states"
            ;;
        on) [[ $states != *SKIP_TASKBAR* ]] || fail "$name is kept off the task bar: $states" ;;
    esac
}

# The states the window carried when it mapped, as await_mapped found them.
check_mapped_off_taskbar() {
    [[ $2 == *_NET_WM_STATE_SKIP_TASKBAR* && $2 == *_NET_WM_STATE_SKIP_PAGER* ]] ||
        fail "$1 mapped without being kept off the task bar and pager: $2"
}

# TOP lies above every other window given.
check_on_top() {
    local top=$1 order
    shift
    order=$("$XWIN" stack "$top" "$@")
    [ "${order##* }" = "$top" ] || fail "window $top is not on top of $* (bottom to top: $order)"
}

# The manager calls the window active, and it holds the keyboard focus.
check_active() {
    local id=$1 name=$2 focus active
    for _ in $(seq 60); do
        focus=$(xdotool getwindowfocus 2>/dev/null || true)
        active=$id
        $managed && active=$(xprop -root _NET_ACTIVE_WINDOW | sed -n 's/.*# \(0x[0-9a-f]*\).*/\1/p')
        [ "$focus" = "$id" ] && [ $((active)) -eq "$id" ] && return 0
        sleep 0.05
    done
    fail "$name is not the active window with the keyboard (focus $focus, active $active)"
}

# The frame's outer top-left corner lies at LEFT, TOP twips on the screen.
check_frame_at() {
    local id=$1 name=$2 left=$3 top=$4 x y
    for _ in $(seq 40); do
        read -r x y _ < <("$XWIN" frame "$id")
        [ "$x" -eq "$(px "$left")" ] && [ "$y" -eq "$(px "$top")" ] && return 0
        sleep 0.05
    done
    fail "$name's frame is at $x,$y, not at $(px "$left"),$(px "$top")"
}

# The size hints hold the window at one size, and the manager offers no way to resize or maximise it.
check_fixed() {
    local id=$1 name=$2 hints min max actions
    hints=$(xprop -id "$id" WM_NORMAL_HINTS)
    min=$(sed -n 's/.*program specified minimum size: //p' <<<"$hints")
    max=$(sed -n 's/.*program specified maximum size: //p' <<<"$hints")
    [ -n "$min" ] && [ "$min" = "$max" ] || fail "$name's size hints are not fixed: $hints"
    if $managed; then
        actions=$(xprop -id "$id" _NET_WM_ALLOWED_ACTIONS)
        [[ $actions != *ACTION_RESIZE* && $actions != *ACTION_MAXIMIZE* ]] ||
            fail "$name can be resized or maximised: $actions"
    fi
}

# The window's taskbar listing settles on ON or OFF, as check_kind reads it: the program decides it
# once the handler that showed or closed a window has returned.
await_listing() {
    local id=$1 name=$2 taskbar=$3 states
    for _ in $(seq 40); do
        states=$(xprop -id "$id" _NET_WM_STATE)
        case $taskbar in
            off) [[ $states == *SKIP_TASKBAR* ]] && break ;;
            on) [[ $states != *SKIP_TASKBAR* ]] && break ;;
        esac
        sleep 0.05
    done
    check_kind "$id" "$name" "$taskbar"
}

# The user goes to window ID, listed by the manager, with its window switcher. Mutter takes its
# shortcuts from the compositor's own input, which xdotool's keys into Xwayland never reach: there
# the user goes as a task bar takes them, by asking the manager to activate the window.
switch_to() {
    if [ "$DESKTOP" = mutter ]; then
        xdotool windowactivate "$1"
    else
        xdotool keydown alt key Tab keyup alt
    fi
}

# The manager shows the window minimised, or not.
await_minimised() {
    local id=$1 name=$2 want=$3
    for _ in $(seq 60); do
        if xprop -id "$id" _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN; then
            [ "$want" = yes ] && return 0
        else
            [ "$want" = no ] && return 0
        fi
        sleep 0.05
    done
    echo "$name is $([ "$want" = yes ] && echo not || echo still) minimised: $(xprop -id "$id" _NET_WM_STATE)" >&2
    return 1
}

# The backdrop reaches the window's right and bottom edges: no red there, where the bands hold none
# and the window's grey does.
check_backdrop_whole() {
    local id=$1 name=$2 w h red
    sleep 0.3
    shot_window "$id" "$name"
    read -r w h < <(/usr/bin/identify -format "%w %h\n" "$ARTIFACTS/$name.png")
    for edge in "16x$h+$((w - 16))+0" "${w}x8+0+$((h - 8))"; do
        red=$(/usr/bin/convert "$ARTIFACTS/$name.png" -crop "$edge" +repage -channel R -separate -format "%[max]" info:)
        [ "$red" = 0 ] || fail "the wizard's backdrop leaves a bare strip at $edge ($name.png)"
    done
}

# The frame covers the manager's work area (the whole screen on a bare server, and under KWin,
# which with no panel sets none) and ends at its edges. Its top-left corner may lie a few pixels
# inside: xfwm4 leaves out of the frame it reports a border that it keeps above the title bar.
check_fills_work_area() {
    local id=$1 area x y w h ax=0 ay=0 aw=1280 ah=1024
    if $managed; then
        area=$(xprop -root _NET_WORKAREA | sed -n 's/.*= \([0-9]*\), \([0-9]*\), \([0-9]*\), \([0-9]*\).*/\1 \2 \3 \4/p')
        [ -n "$area" ] && read -r ax ay aw ah <<<"$area"
    fi
    for _ in $(seq 40); do
        read -r x y w h < <("$XWIN" frame "$id")
        [ $((x + w)) -eq $((ax + aw)) ] && [ $((y + h)) -eq $((ay + ah)) ] &&
            [ "$x" -ge "$ax" ] && [ "$y" -ge "$ay" ] && [ $((x - ax)) -le 8 ] && [ $((y - ay)) -le 8 ] && return 0
        sleep 0.05
    done
    fail "the wizard's frame is $x,$y ${w}x$h, not the work area $ax,$ay ${aw}x$ah"
}

# 1. A secret question and its reveal.
watch_map "$ORACLE" oracle
start_program
await_mapped "$ORACLE" oracle
oracle=$(printf '%d' "${MAPPED%% *}")
check_mapped_off_taskbar "the oracle" "$MAPPED"
check_kind "$oracle" "the oracle" off
check_active "$oracle" "the oracle"
check_frame_at "$oracle" "the oracle" 3330 1635
check_fixed "$oracle" "the oracle"
shot "$oracle" prompt-before 120 5160 3000 195
perform_trick "$oracle"

# 2. The hidden entry, "Negrito" ticked by a click, the pages walked, "Sim".
watch_map "$LOADING" loading
click_at "$oracle" 2587 1867 2
welcome=$(wait_window "Velmora Corporation")
check_on_top "$welcome" "$oracle"
check_active "$welcome" "the welcome"
xdotool key Return
await_mapped "$LOADING" loading
check_mapped_off_taskbar "the loading window" "$MAPPED"
wizard=$(wait_window "$WIZARD")
wait_gone "$LOADING"
check_kind "$wizard" "the wizard" on
check_on_top "$wizard" "$oracle"
check_active "$wizard" "the wizard"
check_fills_work_area "$wizard"
check_fixed "$wizard" "the wizard"
check_backdrop_whole "$wizard" wizard-page1
# The wizard covers the oracle, which the task bar and the window switcher then list.
await_listing "$oracle" "the oracle under the wizard" on
if $managed; then
    switch_to "$oracle"
    check_active "$oracle" "the oracle, reached with Alt+Tab over the wizard,"
    check_on_top "$oracle" "$wizard"
    switch_to "$wizard"
    check_active "$wizard" "the wizard, back with Alt+Tab,"
    check_on_top "$wizard" "$oracle"
    # A double-click on its title bar, which restores a maximised window, leaves it as it is.
    read -r _ top _ < <("$XWIN" client "$wizard")
    xdotool mousemove 600 $((top - 8)) click --repeat 2 --delay 80 1
    sleep 0.5
    check_fills_work_area "$wizard"
    check_active "$wizard" "the wizard"
    # Nor does a drag by its title bar move it, nor the managers' keys that move and resize a
    # window by the mouse (a click ends them; where the manager refuses, it lands on the backdrop).
    xdotool mousemove 600 $((top - 8)) mousedown 1 mousemove 650 $((top + 40)) mousemove 700 $((top + 150)) \
        mousemove 720 $((top + 160)) mouseup 1
    sleep 0.5
    check_fills_work_area "$wizard"
    for keys in alt+F7 alt+F8; do
        xdotool mousemove 900 600 key "$keys" sleep 0.3 mousemove 1000 700 sleep 0.2 mousemove 1050 750 sleep 0.2 click 1
        sleep 0.5
        check_fills_work_area "$wizard"
    done
    check_active "$wizard" "the wizard"
fi
# Moved and resized by another program, whether the manager lets it or not.
xdotool windowmove "$wizard" 200 150
sleep 0.5
check_fills_work_area "$wizard"
xdotool windowsize "$wizard" 700 500
sleep 0.5
check_fills_work_area "$wizard"
check_backdrop_whole "$wizard" wizard-resized
tick_bold_to_last_page "$wizard"
shot_window "$wizard" wizard-page4
check_on_top "$wizard" "$oracle"
watch_map "$CREDITS" credits
save_wizard "$wizard"

# 3. The credits and their OK.
await_mapped "$CREDITS" credits
credits=$(printf '%d' "${MAPPED%% *}")
wait_gone "$WIZARD"
[ "$(sqlite3 "$WORK/app/Kivo.mdb" "SELECT lbl1bold FROM Config")" = "-1" ] ||
    fail "the click on \"Negrito\" did not reach the wizard"
check_kind "$credits" "the credits window" on
check_on_top "$credits" "$oracle"
check_active "$credits" "the credits window"
check_frame_at "$credits" "the credits window" 2040 1875
sleep 2 # the opening sequence plays
check_frame_at "$credits" "the credits window" 2040 1875
check_fixed "$credits" "the credits window"
shot_window "$credits" credits
click_at "$credits" $((5160 + 457)) $((5280 + 202)) # "OK"
wait_gone "$CREDITS"

# 4. Keys typed into the oracle, which shows the saved look.
check_active "$oracle" "the oracle, back from the credits,"
await_listing "$oracle" "the oracle, alone again," off
xdotool type --delay 40 "abc"
sleep 0.3
shot "$oracle" box-typed 120 5400 6135 375
[ "$(pixels_differ box-empty box-typed)" -gt 50 ] || fail "the keys typed after the credits did not reach the oracle"
shot "$oracle" prompt-after 120 5160 3000 195
[ "$(pixels_differ prompt-before prompt-after)" -gt 50 ] || fail "the oracle does not show the saved bold prompt"
shot_window "$oracle" oracle-after

# The minimised oracle is listed and Alt+Tab brings it back, off the list again once it is alone.
bring_back_oracle() {
    await_listing "$oracle" "the minimised oracle" on
    switch_to "$oracle"
    await_minimised "$oracle" "the oracle, after Alt+Tab," no || fail "Alt+Tab did not bring the oracle back"
    check_active "$oracle" "the oracle, brought back with Alt+Tab,"
    await_listing "$oracle" "the oracle, alone on the screen," off
}

# Another program minimises the oracle, where the manager lets it: the oracle's missing minimise
# button does not stop every manager.
if $managed; then
    xdotool windowminimize "$oracle"
    if await_minimised "$oracle" "the oracle" yes 2>/dev/null; then
        bring_back_oracle
    else
        check_active "$oracle" "the oracle, which the manager kept on the screen,"
        await_listing "$oracle" "the oracle, alone on the screen," off
    fi
fi
# Openbox draws its iconify button on every window, left of its maximise and close buttons.
if [ "$DESKTOP" = openbox ]; then
    check_frame_at "$oracle" "the oracle, back on the screen," 3330 1635 # once openbox's animation ends
    read -r x y w _ < <("$XWIN" frame "$oracle")
    xdotool mousemove $((x + w - 43)) $((y + 10)) sleep 0.3 click 1
    await_minimised "$oracle" "the oracle" yes || fail "openbox's iconify button did not minimise the oracle"
    bring_back_oracle
fi

# 5. The end.
"$XCLOSE" "$oracle"
wait_exit
[ "$EXIT_STATUS" -eq 0 ] || fail "the program ended with status $EXIT_STATUS"
echo "1 passed, 0 failed"
