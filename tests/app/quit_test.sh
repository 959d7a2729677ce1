#!/usr/bin/env bash
# Quitting the built program on a private X server with a tray (trayer),
# the tray icon switched on.  Every way a person or the session ends Loomia
# while an extraction runs must end the process within 3 s, with the tool
# stopped and no "Loomia-" work folder left:
# - Ctrl+Q in the compact window,
# - "Beenden" in the tray icon's menu,
# - SIGTERM, SIGINT and SIGHUP (logout, kill, a closed terminal).
# And Ctrl+Q in the main window quits although the tray icon would keep a
# closed window's process running.
# The job is held at its tool by a gate script standing in for 7zz, so every
# route meets a running tool.
# Exits 77 (skipped) when Xvfb, xdotool or trayer is missing.
# Usage: quit_test.sh <build dir>
set -euo pipefail
build=$(cd "$1" && pwd)
for tool in Xvfb xdotool trayer; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool not installed"; exit 77; }
done
work=$(mktemp -d "$build/quit.XXXXXX")
pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    for log in "$work"/*.log; do echo "--- $log" >&2; tail -n 30 "$log" >&2; done
    exit 1
}
# Polls a condition every 50 ms for at most $1 seconds.
wait_for() {
    local until=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$until" ] || return 1
        sleep 0.05
    done
}

# A private install-like folder whose 7zz waits at a gate that never opens.
prefix="$work/prefix"
mkdir -p "$prefix/bin" "$prefix/share/loomia"
cp "$build/app/loomia" "$prefix/bin/loomia"
cp -a "$build/resources" "$prefix/share/loomia/Resources"
seven="$prefix/share/loomia/Resources/Tools/shared/7zz"
rm "$seven"
cat >"$seven" <<GATE
#!/bin/sh
touch "$work/gate.reached"
while :; do sleep 0.05; done
GATE
chmod +x "$seven"
loomia="$prefix/bin/loomia"

source "$(dirname "$0")/private_session.sh"
private_session "$work" <<CONF
language=de
unpackDestinationPath=$work/out
showMenuBar=true
CONF
mkdir -p "$work/out" "$work/in/data"
echo "words" >"$work/in/data/note.txt"
(cd "$work/in" && bsdtar -a -cf "$work/archive.zip" data)

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
wait_for 30 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -1 "$work/display")" QT_QPA_PLATFORM=xcb
trayer --edge top --align right --widthtype pixel --width 120 --height 24 >"$work/trayer.log" 2>&1 &
pids+=($!)
wait_for 30 sh -c 'xdotool search --class trayer | grep -q .' || fail "trayer did not start"

# The shown Loomia window at least $1 pixels wide (the tray icon is 22).
window_of() {
    local id
    for id in $(xdotool search --onlyvisible --class loomia 2>/dev/null); do
        if [ "$(xdotool getwindowgeometry --shell "$id" | sed -n 's/^WIDTH=//p')" -ge "$1" ]; then
            echo "$id"
            return 0
        fi
    done
    return 1
}
tray_icon() { xdotool search --class loomia 2>/dev/null | while read -r id; do
    [ "$(xdotool getwindowgeometry --shell "$id" | sed -n 's/^WIDTH=//p')" = 22 ] && echo "$id" && break
done; }
tool_running() { pgrep -f "$seven" >/dev/null; }
work_folder_left() { find "$TMPDIR" -maxdepth 1 -name 'Loomia-*' | grep -q .; }

press_ctrl_q() {
    local window
    window=$(window_of 200) || fail "$1: no Loomia window shown"
    xdotool windowfocus --sync "$window"
    sleep 0.2
    xdotool key --clearmodifiers ctrl+q
}
tray_quit() {
    local icon
    wait_for 20 sh -c "[ -n \"\$(xdotool search --class loomia | head -1)\" ]" || fail "$1: no tray icon"
    icon=$(tray_icon)
    [ -n "$icon" ] || fail "$1: no 22-pixel tray icon window"
    xdotool mousemove --window "$icon" 11 11 click 3
    sleep 0.5
    # The menu's last item is "Beenden".
    xdotool key Up Return
}

# route job: quits by route while a job runs (job=yes) or with the main
# window open and nothing running (job=no).
check_route() {
    local route=$1 job=$2 app started
    rm -f "$work/gate.reached" "$XDG_RUNTIME_DIR/app.vantly.loomia.socket"
    if [ "$job" = yes ]; then
        "$loomia" "$work/archive.zip" >"$work/$route.log" 2>&1 &
        app=$!
        pids+=("$app")
        wait_for 60 test -e "$work/gate.reached" || fail "$route: the extraction never reached its tool"
        wait_for 20 window_of 200 >/dev/null || fail "$route: no compact window"
    else
        "$loomia" >"$work/$route.log" 2>&1 &
        app=$!
        pids+=("$app")
        wait_for 60 window_of 500 >/dev/null || fail "$route: no main window"
    fi
    wait_for 20 test -n "$(tray_icon)" || fail "$route: the tray icon never appeared"
    started=$(date +%s%N)
    case $route in
    ctrl-q-*) press_ctrl_q "$route" ;;
    tray-quit) tray_quit "$route" ;;
    sig*) kill -s "${route#sig}" "$app" ;;
    esac
    wait_for 3 sh -c "! kill -0 $app 2>/dev/null" || fail "$route: loomia still runs 3 s after quitting"
    echo "$route: ended after $((($(date +%s%N) - started) / 1000000)) ms"
    wait "$app" 2>/dev/null || true
    ! tool_running || fail "$route: the tool still runs"
    ! work_folder_left || fail "$route: a work folder stays in $TMPDIR"
}

for route in ctrl-q-compact tray-quit sigTERM sigINT sigHUP; do
    check_route "$route" yes
done
check_route ctrl-q-main no
echo "quit: OK"
