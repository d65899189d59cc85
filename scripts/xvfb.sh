# Sourced: start_xvfb DIR starts a private Xvfb at 96 dpi on a display it picks itself (its screen
# XVFB_SCREEN pixels wide and high, 1280x1024 unless set), sets XVFB_PID and exports DISPLAY.
# Returns non-zero when it does not come up. The server never resets: one that resets as its last
# client leaves refuses a client connecting meanwhile, and the tests' helpers come and go while the
# program starts.
start_xvfb() {
    local dir=$1
    exec 3>"$dir/display"
    Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1280x1024}x24" -dpi 96 -nolisten tcp -noreset >"$dir/xvfb.log" 2>&1 &
    XVFB_PID=$!
    exec 3>&-
    for _ in $(seq 100); do
        [ -s "$dir/display" ] && break
        sleep 0.05
    done
    [ -s "$dir/display" ] || return 1
    export DISPLAY=":$(cat "$dir/display")"
    unset WAYLAND_DISPLAY QT_QPA_PLATFORM
}
