# Shared by the end-to-end tests: a private X display, a copy of the program folder, and the
# helpers that find and drive the program's windows as a person would.
# Usage: source lib.sh PROGRAM DATABASE ARTIFACTS_DIR XCLOSE
set -euo pipefail

KIVO_BIN=$1
KIVO_DB=$2
ARTIFACTS=$3
XCLOSE=$4
mkdir -p "$ARTIFACTS"

WORK=$(mktemp -d)
XVFB_PID=
APP_PID=

cleanup() {
    [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null || true
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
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

source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/xvfb.sh"
start_xvfb "$WORK" || fail "Xvfb did not start"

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
    eval "$(xdotool getwindowgeometry --shell "$1")"
    WX=$X
    WY=$Y
}

# Twips of the layout to screen pixels, at the display's 96 dpi.
px() { echo $(( ($1 + 7) / 15 )); }

# Clicks at a point given in the window's twips.
click_at() {
    local window=$1 left=$2 top=$3 count=${4:-1}
    window_origin "$window"
    xdotool mousemove $((WX + $(px "$left"))) $((WY + $(px "$top"))) click --repeat "$count" --delay 80 1
}

# A screenshot of a part of a window, given in twips, saved as NAME.png among the artifacts.
shot() {
    local window=$1 name=$2 left=$3 top=$4 width=$5 height=$6
    window_origin "$window"
    /usr/bin/import -window root -crop "$(px "$width")x$(px "$height")+$((WX + $(px "$left")))+$((WY + $(px "$top")))" +repage \
        "$ARTIFACTS/$name.png"
}

# How many pixels differ between two screenshots.
pixels_differ() {
    /usr/bin/compare -metric AE "$ARTIFACTS/$1.png" "$ARTIFACTS/$2.png" null: 2>&1 || true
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
