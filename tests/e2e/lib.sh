# Shared by the end-to-end tests: a private desktop, a copy of the program folder, and the
# helpers that find and drive the program's windows as a person would.
# Usage: source lib.sh PROGRAM DATABASE ARTIFACTS_DIR XCLOSE
# KIVO_DESKTOP names the desktop (scripts/desktop.sh): bare when unset.
set -euo pipefail

KIVO_BIN=$1
KIVO_DB=$2
ARTIFACTS=$3
XCLOSE=$4
XWIN=$(dirname "$XCLOSE")/xwin
DESKTOP=${KIVO_DESKTOP:-bare}
mkdir -p "$ARTIFACTS"

WORK=$(mktemp -d)
APP_PID=
# What the programs keep in the user's settings stays in the test's own folder.
export XDG_CONFIG_HOME="$WORK/config"

cleanup() {
    [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null || true
    stop_desktop
    rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# A copy of the program folder, so the test's saves never touch the build's database.
mkdir -p "$WORK/app"
cp "$KIVO_BIN" "$WORK/app/kivo"
[ -n "$KIVO_DB" ] && cp "$KIVO_DB" "$WORK/app/Kivo.mdb"

source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/desktop.sh"
start_desktop "$WORK" "$DESKTOP" || fail "the $DESKTOP desktop did not start"

# start_program [NAME=VALUE...]: the program, with those variables set for it alone.
start_program() {
    (cd "$WORK/app" && exec env "$@" ./kivo) >"$WORK/kivo.log" 2>&1 &
    APP_PID=$!
}

# Waits for a mapped window whose title matches; prints its id.
wait_window() {
    local title=$1 id
    for _ in $(seq 200); do
        id=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | head -n 1 || true)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.05
    done
    fail "no window titled '$title'"
}

# Waits until the window has the keyboard: the phrase editor takes it itself, as nobody gives it
# the focus on a bare display.
wait_focus() {
    for _ in $(seq 40); do
        [ "$(xdotool getwindowfocus 2>/dev/null || true)" = "$1" ] && return 0
        sleep 0.05
    done
    fail "window $1 does not have the keyboard focus"
}

wait_gone() {
    local title=$1
    for _ in $(seq 200); do
        xdotool search --onlyvisible --name "$title" >/dev/null 2>&1 || return 0
        sleep 0.05
    done
    fail "window '$title' is still there"
}

# The window's client origin on the screen: sets WX and WY.
window_origin() {
    read -r WX WY _ < <("$XWIN" client "$1") || fail "window $1 is gone"
}

# Twips of the layout to screen pixels, at the display's 96 dpi.
px() { echo $(( ($1 + 7) / 15 )); }

# Clicks at a point given in the window's twips.
click_at() {
    local window=$1 left=$2 top=$3 count=${4:-1}
    window_origin "$window"
    xdotool mousemove $((WX + $(px "$left"))) $((WY + $(px "$top"))) click --repeat "$count" --delay 80 1
}

# check_box NAME EXPECTED: whether the focused question box holds EXPECTED, read back through the
# clipboard (Ctrl+A, Ctrl+C) after Enter has ended any secret mode; a miss counts in FAILURES. Then
# empties the box in normal mode, where Backspace passes as usual.
FAILURES=0
check_box() {
    local name=$1 expected=$2 got
    xdotool key --delay 30 Return ctrl+a ctrl+c
    sleep 0.2
    got=$(xclip -o -selection clipboard)
    if [ "$got" = "$expected" ]; then
        echo "ok: $name"
    else
        echo "FAIL: $name: the box holds '$got', not '$expected'" >&2
        FAILURES=$((FAILURES + 1))
    fi
    xdotool key --delay 30 ctrl+a BackSpace
}

# The dialog is fixed in size, and asks to be neither minimised nor maximised: its Motif functions
# offer neither, and the manager lets it be neither resized nor maximised. Openbox and KWin still
# offer minimising a dialog whatever it asks (a modal one takes its owner down with it).
check_fixed_dialog() {
    local id=$1 name=$2 hints min max actions flags functions
    hints=$(xprop -id "$id" WM_NORMAL_HINTS)
    min=$(sed -n 's/.*program specified minimum size: //p' <<<"$hints")
    max=$(sed -n 's/.*program specified maximum size: //p' <<<"$hints")
    [ -n "$min" ] && [ "$min" = "$max" ] || fail "$name's size hints are not fixed: $hints"
    IFS=', ' read -r flags functions _ < <(xprop -id "$id" _MOTIF_WM_HINTS | sed -n 's/.*= //p')
    [ $((flags & 1)) -eq 1 ] && [ $((functions & 1)) -eq 0 ] && [ $((functions & (8 | 16))) -eq 0 ] ||
        fail "$name offers minimising or maximising: $(xprop -id "$id" _MOTIF_WM_HINTS)"
    if [ "$DESKTOP" != bare ]; then
        actions=$(xprop -id "$id" _NET_WM_ALLOWED_ACTIONS)
        [[ $actions != *RESIZE* && $actions != *MAXIMIZE* ]] || fail "$name can be resized or maximised: $actions"
    fi
}

# A screenshot of a part of a window, given in twips, saved as NAME.png among the artifacts.
# Taken from the window itself, since a rootless Xwayland has no root picture; bounded, since
# import waits for a mouse pick when the window has gone.
shot() {
    local window=$1 name=$2 left=$3 top=$4 width=$5 height=$6
    timeout 10 /usr/bin/import -window "$window" -crop "$(px "$width")x$(px "$height")+$(px "$left")+$(px "$top")" +repage \
        "$ARTIFACTS/$name.png"
}

# A screenshot of the whole window, saved as NAME.png among the artifacts.
shot_window() {
    timeout 10 /usr/bin/import -window "$1" "$ARTIFACTS/$2.png"
}

# How many pixels differ between two screenshots.
pixels_differ() {
    /usr/bin/compare -metric AE "$ARTIFACTS/$1.png" "$ARTIFACTS/$2.png" null: 2>&1 || true
}

# The trick as the operator performs it in the oracle window ORACLE, which has the keyboard: ";",
# the hidden answer, Enter, then the button. The box must spell a question, a wall of fire rise
# and the answer band change. Leaves box-empty.png among the artifacts.
perform_trick() {
    local oracle=$1 bright
    shot "$oracle" box-empty 120 5400 6135 375
    xdotool type --delay 40 ";Maria"
    xdotool key Return
    # The keys may still be on their way on a loaded machine, under wine above all.
    for _ in $(seq 50); do
        shot "$oracle" box-spelled 120 5400 6135 375
        [ "$(pixels_differ box-empty box-spelled)" -gt 50 ] && break
        sleep 0.1
    done
    [ "$(pixels_differ box-empty box-spelled)" -gt 50 ] || fail "the box did not spell a question"
    shot "$oracle" band-before 240 4035 6015 615
    click_at "$oracle" 5640 5940
    # The left part of the wall burns from about 0.8 s to 4.1 s after the click.
    sleep 2
    shot_window "$oracle" mid-reveal
    shot "$oracle" mid-reveal-left 120 4035 3000 850
    # Fire is bright where the picture beneath is dark.
    bright=$(/usr/bin/convert "$ARTIFACTS/mid-reveal-left.png" -colorspace Gray -threshold 50% -format "%[fx:mean]" info:)
    awk -v b="$bright" 'BEGIN { exit !(b > 0.3) }' || fail "no flame wall mid-reveal (bright share $bright)"
    sleep 3.5
    shot "$oracle" band-after 240 4035 6015 615
    [ "$(pixels_differ band-before band-after)" -gt 100 ] || fail "the answer band did not change"
}

# The hidden entry as a user takes it: a double-click on the reaper's eye in the oracle window
# ORACLE, Enter on the welcome, and the loading window gone. Prints the wizard's id.
open_wizard() {
    local oracle=$1 welcome
    click_at "$oracle" 2587 1867 2
    welcome=$(wait_window "Velmora Corporation")
    xdotool windowfocus --sync "$welcome"
    xdotool key Return
    wait_window "Bem Vindo ao Config do Velmora KIVO"
    wait_gone "CARREGANDO SISTEMA"
}

# In the wizard WIZARD on its first page: "Negrito" ticked by a click, then ">>" to page 4.
# wizard_click clicks at a point given in twips of the wizard's pages.
wizard_click() { click_at "$1" $((3360 + $2)) $((2280 + $3)); }
tick_bold_to_last_page() {
    wizard_click "$1" $((1680 + 200)) $((1560 + 127)) # "Negrito"
    wizard_click "$1" $((3960 + 247)) $((2280 + 187)) # ">>" to page 2
    wizard_click "$1" $((2520 + 247)) $((2160 + 187)) # ">>" to page 3
    wizard_click "$1" $((3840 + 247)) $((1920 + 187)) # ">>" to page 4
    sleep 0.2
}
save_wizard() { wizard_click "$1" $((1080 + 547)) $((1680 + 247)); } # "Sim"

# Waits for the program to end; sets EXIT_STATUS.
wait_exit() {
    for _ in $(seq 200); do
        if ! kill -0 "$APP_PID" 2>/dev/null; then
            EXIT_STATUS=0
            wait "$APP_PID" || EXIT_STATUS=$?
            APP_PID=
            return 0
        fi
        sleep 0.05
    done
    fail "the program did not end"
}
