#!/usr/bin/env bash
# The built program's main window on real window systems:
# - X11 without a compositor (Xvfb): the window decides it cannot be
#   translucent and cuts itself to its two panes with a mask, so the pointer
#   outside the rounded corner and in the gap between the panes reaches the
#   desktop, not the window.
# - X11 with a compositor (Xvfb + xcompmgr): translucent, no mask; the
#   window itself takes those points.
# - Wayland (weston, headless): the window opens and paints.
# Exits 77 (skipped) when Xvfb, xcompmgr, xdotool or weston is missing.
# Usage: window_systems_test.sh <build dir>
set -euo pipefail
build=$(cd "$1" && pwd)
for tool in Xvfb xcompmgr xdotool xwininfo weston; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool not installed"; exit 77; }
done
work=$(mktemp -d)
pids=()
source "$(dirname "$0")/program_steps.sh"

source "$(dirname "$0")/private_session.sh"
private_session "$work" <<CONF
language=en
showMenuBar=false
CONF
export QT_LOGGING_RULES="qt.widgets.painting=true" QT_MESSAGE_PATTERN="%{category}: %{message}"
loomia="$build/app/loomia"

# Starts loomia in the background with its log in $work/$1.log and waits for
# its main window to be painted.
start_loomia() {
    rm -f "$XDG_RUNTIME_DIR/app.vantly.loomia.socket"
    "$loomia" >"$work/$1.log" 2>&1 &
    app=$!
    pids+=("$app")
    wait_for 60 grep -q "Flushing.*MainWindow" "$work/$1.log" || fail "$1: no main window painted"
    kill -0 "$app" 2>/dev/null || fail "$1: loomia ended"
}
stop_loomia() {
    kill "$app"
    wait "$app" 2>/dev/null || true
}

# Whether the window takes the pointer at window-relative points: "in" or
# "out" per point.  The mask (an X shape) cuts the window for the pointer
# as well as for drawing.
window=""
hits() {
    local geometry x y point under
    geometry=$(xdotool getwindowgeometry --shell "$window")
    x=$(sed -n 's/^X=//p' <<<"$geometry")
    y=$(sed -n 's/^Y=//p' <<<"$geometry")
    for point in "$@"; do
        xdotool mousemove $((x + ${point%,*})) $((y + ${point#*,}))
        under=$(xdotool getmouselocation --shell | sed -n 's/^WINDOW=//p')
        if [ "$under" = "$window" ]; then echo -n "in "; else echo -n "out "; fi
    done
}
# Outside the top-left corner, the gap between the panes, inside the sidebar
# and inside the main column.
points=(1,1 192,400 100,520 400,470)
check_shape() {
    local got
    got=$(hits "${points[@]}")
    [ "$got" = "$2" ] || { echo "$1: pointer at corner, gap, sidebar, main column: $got (expected $2)"; return 1; }
}

# X11.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
wait_for 30 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -1 "$work/display")"
export QT_QPA_PLATFORM=xcb

start_loomia x11-plain
window=$(xdotool search --onlyvisible --name '^Loomia$' | head -1)
[ -n "$window" ] || fail "x11-plain: no visible Loomia window"
wait_for 20 check_shape x11-plain "out out in in " >"$work/x11-plain-shape.log" || fail "x11 without compositor: $(tail -1 "$work/x11-plain-shape.log")"
stop_loomia

xcompmgr >"$work/xcompmgr.log" 2>&1 &
pids+=($!)
wait_for 30 sh -c 'xwininfo -root -children | grep -q xcompmgr' || fail "xcompmgr did not start"
start_loomia x11-composited
window=$(xdotool search --onlyvisible --name '^Loomia$' | head -1)
[ -n "$window" ] || fail "x11-composited: no visible Loomia window"
wait_for 20 check_shape x11-composited "in in in in " >"$work/x11-composited-shape.log" ||
    fail "x11 with compositor: $(tail -1 "$work/x11-composited-shape.log")"
stop_loomia
echo "x11 with and without compositor: OK"

# Wayland.
unset DISPLAY
weston --backend=headless-backend.so --socket=loomia-test --idle-time=0 >"$work/weston.log" 2>&1 &
pids+=($!)
wait_for 30 test -S "$XDG_RUNTIME_DIR/loomia-test" || fail "weston did not start"
export WAYLAND_DISPLAY=loomia-test QT_QPA_PLATFORM=wayland
start_loomia wayland
grep -qi "wayland.*fail\|could not connect" "$work/wayland.log" && fail "wayland: $(grep -i 'fail' "$work/wayland.log" | head -1)"
stop_loomia
echo "wayland: OK"
