#!/usr/bin/env bash
# The built program in a desktop session: a private X server with a tray
# (trayer), the tray icon switched on.
# 1. Quitting.  Every way a person or the session ends Loomia while an
#    extraction runs ends the process within 3 s, with the tool stopped and
#    no "Loomia-" work folder left: Ctrl+Q in the compact window, "Beenden"
#    in the tray icon's menu, SIGTERM, SIGINT and SIGHUP (logout, kill, a
#    closed terminal); Ctrl+Q in the main window while packing.  Ctrl+Q in
#    the main window quits although the tray icon would keep a closed
#    window's process running.  The job is held at
#    its tool by a gate script standing in for 7zz, so every route meets a
#    running tool.
# 2. A tray that starts after Loomia gets its icon; closing the window then
#    leaves the icon, and a click on it brings the window back.
# 3. A second "--background" launch (the autostart firing again) shows no
#    window.
# 4. A first instance too busy to answer for seconds keeps its role: a
#    later launch waits and hands over instead of starting a second Loomia.
# 5. SIGKILL of Loomia while an extraction runs: its tool ends with it, and
#    the next start removes the hidden extraction folder, the empty target
#    folder and the work folder the killed run left.
# Exits 77 (skipped) when Xvfb, xdotool or trayer is missing.
# Usage: desktop_shell_test.sh <build dir>
set -euo pipefail
build=$(cd "$1" && pwd)
for tool in Xvfb xdotool trayer; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool not installed"; exit 77; }
done
work=$(mktemp -d "$build/quit.XXXXXX")
pids=()
source "$(dirname "$0")/program_steps.sh"

# A private install-like folder whose 7zz waits at a gate that never opens.
prefix="$work/prefix"
mkdir -p "$prefix/bin" "$prefix/share/loomia"
cp "$build/app/loomia" "$prefix/bin/loomia"
cp -a "$build/resources" "$prefix/share/loomia/Resources"
seven="$prefix/share/loomia/Resources/Tools/shared/7zz"
real_seven=$(readlink -f "$seven")
rm "$seven"
cat >"$seven" <<GATE
#!/bin/sh
echo reached >>"$work/gate.reached"
while :; do sleep 0.05; done
GATE
chmod +x "$seven"
make_gate_signal
# No RAR packer: packing starts in 7Z and meets the gate too.
rm -f "$prefix/share/loomia/Resources/Tools/x86_64/rar"
loomia="$prefix/bin/loomia"

source "$(dirname "$0")/private_session.sh"
private_session "$work" <<CONF
language=de
unpackDestinationPath=$work/out
packDestinationPath=$work/packed
showMenuBar=true
CONF
mkdir -p "$work/out" "$work/packed" "$work/in/data"
echo "words" >"$work/in/data/note.txt"
(cd "$work/in" && bsdtar -a -cf "$work/archive.zip" data)

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
wait_for 30 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -1 "$work/display")" QT_QPA_PLATFORM=xcb
tray=""
start_tray() {
    trayer --edge top --align right --widthtype pixel --width 120 --height 24 >>"$work/trayer.log" 2>&1 &
    tray=$!
    pids+=("$tray")
    wait_for 30 sh -c 'xdotool search --class trayer | grep -q .' || fail "trayer did not start"
}
stop_tray() {
    kill "$tray"
    wait "$tray" 2>/dev/null || true
    wait_for 10 sh -c '! xdotool search --class trayer | grep -q .' || fail "trayer did not end"
}
start_tray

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
has_tray_icon() { test -n "$(tray_icon)"; }
tool_running() { pgrep -f "$seven" >/dev/null; }
tool_gone() { ! tool_running; }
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
    icon=$(tray_icon)
    [ -n "$icon" ] || fail "$1: no 22-pixel tray icon window"
    xdotool mousemove --window "$icon" 11 11 click 3
    sleep 0.5
    # The menu's last item is "Beenden".
    xdotool key Up Return
}

# route job: quits by route while an extraction runs in the compact window
# (job=yes), while packing runs in the main window (job=pack), or with the
# main window open and nothing running (job=no).
check_route() {
    local route=$1 job=$2 app started window
    gate_forget
    rm -f "$XDG_RUNTIME_DIR/app.vantly.loomia.socket"
    if [ "$job" = pack ]; then
        # A folder opens the main window in pack mode; its create button
        # sits at the bottom right of the 800 x 620 window.
        "$loomia" "$work/in/data" >"$work/$route.log" 2>&1 &
        app=$!
        pids+=("$app")
        wait_for 60 window_of 500 >/dev/null || fail "$route: no main window"
        sleep 0.5
        window=$(window_of 500)
        xdotool mousemove --window "$window" 675 572 click 1
        wait_for 30 gate_reached || fail "$route: packing never reached its tool"
    elif [ "$job" = yes ]; then
        "$loomia" "$work/archive.zip" >"$work/$route.log" 2>&1 &
        app=$!
        pids+=("$app")
        wait_for 60 gate_reached || fail "$route: the extraction never reached its tool"
        wait_for 20 window_of 200 >/dev/null || fail "$route: no compact window"
    else
        "$loomia" >"$work/$route.log" 2>&1 &
        app=$!
        pids+=("$app")
        wait_for 60 window_of 500 >/dev/null || fail "$route: no main window"
    fi
    wait_for 20 has_tray_icon || fail "$route: the tray icon never appeared"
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
check_route ctrl-q-main-packing pack
check_route ctrl-q-main no
echo "1. quit: OK"

# Starts loomia with arguments $2... and its log in $work/$1.log; sets $app.
start_loomia() {
    local name=$1
    shift
    "$loomia" "$@" >"$work/$name.log" 2>&1 &
    app=$!
    pids+=("$app")
}
end_loomia() {
    kill "$app" 2>/dev/null || true
    wait_for 5 sh -c "! kill -0 $app 2>/dev/null" || fail "loomia did not end on SIGTERM"
    wait "$app" 2>/dev/null || true
}
main_window_shown() { window_of 500 >/dev/null; }
main_window_hidden() { ! main_window_shown; }
socket="$XDG_RUNTIME_DIR/app.vantly.loomia.socket"

# 2. The tray comes after Loomia.
rm -f "$socket"
stop_tray
start_loomia tray-late
wait_for 60 main_window_shown || fail "tray-late: no main window"
sleep 0.5
start_tray
wait_for 10 has_tray_icon || fail "tray-late: no icon once the tray appeared"
window=$(window_of 500)
xdotool mousemove --window "$window" 25 25 click 1
wait_for 5 main_window_hidden || fail "tray-late: the close button did not close the window"
kill -0 "$app" 2>/dev/null || fail "tray-late: closing the window ended loomia although the tray holds its icon"
[ -n "$(tray_icon)" ] || fail "tray-late: the icon went with the window"
xdotool mousemove --window "$(tray_icon)" 11 11 click 1
wait_for 10 main_window_shown || fail "tray-late: a click on the icon did not bring the window back"
end_loomia
echo "2. late tray: OK"

# 3. A second background launch.
rm -f "$socket"
start_loomia background --background
wait_for 60 test -S "$socket" || fail "background: the first launch never listened"
wait_for 20 has_tray_icon || fail "background: no tray icon"
timeout 30 "$loomia" --background >"$work/background-again.log" 2>&1 || fail "the second background launch exited $?"
sleep 1
! main_window_shown || fail "a second background launch showed the main window"
kill -0 "$app" 2>/dev/null || fail "background: the first launch ended"
end_loomia
echo "3. second background launch: OK"

# 4. A first instance that cannot answer for 4 s (stopped) keeps its role.
rm -f "$socket"
start_loomia busy --background
first=$app
wait_for 60 test -S "$socket" || fail "busy: the first launch never listened"
kill -STOP "$first"
"$loomia" >"$work/busy-second.log" 2>&1 &
second=$!
pids+=("$second")
sleep 4
kill -CONT "$first"
wait_for 20 sh -c "! kill -0 $second 2>/dev/null" || fail "busy: the second launch went on as a Loomia of its own"
wait "$second" || fail "busy: the second launch exited $?"
wait_for 10 main_window_shown || fail "busy: the first instance did not show its window for the second launch"
[ "$(pgrep -c -f "^$loomia")" = 1 ] || fail "busy: more than one Loomia runs"
end_loomia
echo "4. busy first instance: OK"

# 5. Killed outright while extracting.  The gate now lets 7-Zip list and
# test, and holds only the extraction into the hidden folder ("-o").
cat >"$seven" <<GATE
#!/bin/sh
for argument; do
    case \$argument in -o*)
        echo reached >>"$work/gate.reached"
        while :; do sleep 0.05; done ;;
    esac
done
exec "$real_seven" "\$@"
GATE
(cd "$work/in" && "$real_seven" a -bd "$work/archive.7z" data >/dev/null)
gate_forget
rm -f "$socket"
start_loomia killed "$work/archive.7z"
wait_for 60 gate_reached || fail "killed: the extraction never reached its tool"
find "$work/out" -name '.Loomia-*' | grep -q . || fail "killed: no hidden extraction folder while extracting"
kill -KILL "$app"
wait "$app" 2>/dev/null || true
wait_for 3 tool_gone || fail "killed: the tool still runs 3 s after Loomia was killed"
rm -f "$socket"
start_loomia after-kill
wait_for 60 main_window_shown || fail "after-kill: no main window"
wait_for 10 sh -c "! find '$work/out' -name '.Loomia-*' | grep -q ." ||
    fail "after-kill: the killed run's hidden extraction folder stays in $work/out"
[ -z "$(ls -A "$work/out")" ] || fail "after-kill: the empty target folder the killed run made stays: $(ls -A "$work/out")"
! work_folder_left || fail "after-kill: the killed run's work folder stays in $TMPDIR"
end_loomia
echo "5. killed while extracting: OK"
