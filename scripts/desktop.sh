# Sourced: start_desktop DIR KIND starts a private desktop for the end-to-end tests and exports
# DISPLAY (and XAUTHORITY where the server wants one). KIND is one of:
#   bare      an Xvfb with no window manager
#   openbox, icewm, xfwm4, metacity
#             that window manager on its own Xvfb
#   kwin_x11  KDE's window manager and compositor on its own Xvfb
#   mutter_x11
#             GNOME on Xorg: mutter as the X compositing manager of its own Xvfb
#   mutter    GNOME's compositor, headless, with its Xwayland
# stop_desktop ends whatever start_desktop started. Returns non-zero when the desktop does not
# come up.
source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"

DESKTOP_PIDS=()

# Every manager here announces itself through _NET_SUPPORTING_WM_CHECK once it manages the screen.
wait_manager() {
    for _ in $(seq 400); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && return 0
        sleep 0.05
    done
    return 1
}

# A loaded machine now and then loses a display or a manager as it starts: that is told, and the
# desktop started once more.
start_desktop() {
    local dir=$1 kind=$2
    start_desktop_once "$dir" "$kind" && return 0
    echo "the $kind desktop did not come up; once more. Its log:" >&2
    cat "$dir/wm.log" "$dir/xvfb.log" >&2 2>/dev/null || true
    stop_desktop
    start_desktop_once "$dir" "$kind"
}

start_desktop_once() {
    local dir=$1 kind=$2
    case $kind in
        bare)
            start_xvfb "$dir" || return 1
            DESKTOP_PIDS+=("$XVFB_PID")
            return 0
            ;;
        openbox | icewm | xfwm4 | metacity | kwin_x11 | mutter_x11)
            start_xvfb "$dir" || return 1
            DESKTOP_PIDS+=("$XVFB_PID")
            ;;
        mutter)
            start_mutter "$dir"
            return
            ;;
        *)
            echo "unknown desktop '$kind'" >&2
            return 1
            ;;
    esac
    # Each in a session of its own, so that stopping it takes its helpers (dbus-launch's bus) too.
    case $kind in
        openbox) setsid openbox --sm-disable >"$dir/wm.log" 2>&1 & ;;
        icewm) setsid icewm >"$dir/wm.log" 2>&1 & ;;
        xfwm4) setsid dbus-launch --exit-with-session xfwm4 --compositor=off --sm-client-disable >"$dir/wm.log" 2>&1 & ;;
        metacity) setsid dbus-launch --exit-with-session metacity --no-composite >"$dir/wm.log" 2>&1 & ;;
        kwin_x11) setsid dbus-launch --exit-with-session kwin_x11 >"$dir/wm.log" 2>&1 & ;;
        mutter_x11) setsid dbus-launch --exit-with-session mutter --x11 --sm-disable >"$dir/wm.log" 2>&1 & ;;
    esac
    DESKTOP_PIDS+=("-$!")
    wait_manager
}

start_mutter() {
    local dir=$1
    export XDG_RUNTIME_DIR="$dir/runtime"
    rm -rf "$XDG_RUNTIME_DIR"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
    setsid dbus-run-session -- mutter --headless --wayland --virtual-monitor 1280x1024 \
        >"$dir/wm.log" 2>&1 &
    DESKTOP_PIDS+=("-$!")
    local display=
    for _ in $(seq 400); do
        display=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$dir/wm.log" | head -n 1)
        [ -n "$display" ] && break
        sleep 0.05
    done
    [ -n "$display" ] || return 1
    export DISPLAY=$display
    local auth
    auth=$(ls "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* 2>/dev/null | head -n 1)
    [ -n "$auth" ] || return 1
    export XAUTHORITY=$auth
    wait_manager
}

stop_desktop() {
    local pid
    for pid in "${DESKTOP_PIDS[@]}"; do
        kill -- "$pid" 2>/dev/null || true
    done
    DESKTOP_PIDS=()
}
