#!/usr/bin/env bash
# The built program's windows in a desktop of its own: a private X server
# with a window manager (openbox), a tray (trayer) and the accessibility
# bus, driven as a person does (xdotool) and as a screen reader does
# (AT-SPI, tests/app/accessible.py):
# 1. A minimised main window comes back by a second launch, by a document
#    opened with Loomia, by a click on the tray icon and by the tray menu.
# 2. SIGTERM, SIGINT and SIGHUP end Loomia while the destination chooser of
#    an archive opened without a saved destination is open, whether the
#    archive came at launch or from a second launch.
# 3. The queue card filled while the main window is hidden (three archives
#    from a second launch, one of them damaged, a retry, then "App-Fenster
#    öffnen") shows its last block whole.
# 4. "Autostart-Ordner öffnen" shows the autostart folder in the file
#    manager.
# 5. The language switch works through its accessible action.
# 6. A click of a few milliseconds on the window's background starts no
#    move; a drag moves the window.
# Exits 77 (skipped) when Xvfb, openbox, xdotool, xprop, trayer, the
# accessibility bus or pyatspi is missing.
# Usage: desktop_windows_test.sh <build dir>
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb openbox xdotool xprop trayer dbus-daemon 7zz bsdtar; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool not installed"; exit 77; }
done
bus_launcher=/usr/libexec/at-spi-bus-launcher
[ -x "$bus_launcher" ] || { echo "SKIP: at-spi2-core not installed"; exit 77; }
/usr/bin/python3 -c "import pyatspi" 2>/dev/null || { echo "SKIP: python3-pyatspi not installed"; exit 77; }
work=$(mktemp -d "$build/windows.XXXXXX")
pids=()
source "$here/program_steps.sh"
source "$here/private_session.sh"
loomia="$build/app/loomia"
socket() { echo "$XDG_RUNTIME_DIR/app.vantly.loomia.socket"; }

# The settings every part starts from: German, the tray icon on, no saved
# destination; more lines from the arguments.
settings() {
    mkdir -p "$XDG_CONFIG_HOME/Loomia"
    {
        echo "[General]"
        echo "language=de"
        echo "showMenuBar=true"
        printf '%s\n' "$@"
    } >"$XDG_CONFIG_HOME/Loomia/Loomia.conf"
}
private_session "$work" </dev/null
settings

# The file manager as the desktop's opener: it notes what it was asked to show.
mkdir -p "$work/bin"
cat >"$work/bin/xdg-open" <<OPENER
#!/bin/sh
printf '%s\n' "\$@" >>"$work/opened.txt"
OPENER
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH"

# Inputs: a folder, a good 7-Zip archive, a damaged ZIP and a compressed TAR.
mkdir -p "$work/in/data" "$work/in/projekt" "$work/out"
echo "words" >"$work/in/data/note.txt"
head -c 300000 /dev/urandom >"$work/in/projekt/daten.bin"
(cd "$work/in/projekt" && 7zz a -bd "$work/projekt.7z" . >/dev/null)
(cd "$work/in" && bsdtar -czf "$work/backup.tar.gz" data)
(cd "$work/in" && bsdtar -a -cf "$work/whole.zip" projekt)
head -c 200000 "$work/whole.zip" >"$work/kaputt.zip"
(cd "$work/in" && bsdtar -a -cf "$work/archive.zip" data)

# The desktop: X, the window manager, the session and accessibility buses, a tray.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
wait_for 30 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -1 "$work/display")"
dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$work/bus" 4>"$work/bus.pid"
pids+=("$(cat "$work/bus.pid")")
export DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/bus")
"$bus_launcher" --launch-immediately >"$work/atspi.log" 2>&1 &
pids+=($!)
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
wait_for 30 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || fail "openbox did not start"
trayer --edge top --align right --widthtype pixel --width 120 --height 24 >"$work/trayer.log" 2>&1 &
pids+=($!)
wait_for 30 sh -c 'xdotool search --class trayer | grep -q .' || fail "trayer did not start"
export QT_QPA_PLATFORM=xcb QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

# Starts loomia with arguments $2... and its log in $work/$1.log; sets $app.
start_loomia() {
    local name=$1
    shift
    rm -f "$(socket)"
    "$loomia" "$@" >"$work/$name.log" 2>&1 &
    app=$!
    pids+=("$app")
}
end_loomia() {
    kill "$app" 2>/dev/null || true
    wait_for 5 sh -c "! kill -0 $app 2>/dev/null" || fail "loomia did not end on SIGTERM"
    wait "$app" 2>/dev/null || true
}
accessible() { /usr/bin/python3 "$here/accessible.py" "$app" "$@"; }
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
main_window_shown() {
    local window
    window=$(window_of 500) && xprop -id "$window" WM_STATE | grep -q "window state: Normal"
}
main_window_gone() { ! window_of 500 >/dev/null; }
tray_icon() { xdotool search --class loomia 2>/dev/null | while read -r id; do
    [ "$(xdotool getwindowgeometry --shell "$id" | sed -n 's/^WIDTH=//p')" = 22 ] && echo "$id" && break
done; }
work_folder_left() { find "$TMPDIR" -maxdepth 1 -name 'Loomia-*' | grep -q .; }
chooser_open() { xdotool search --onlyvisible --name '^Zielordner zum Entpacken$' >/dev/null 2>&1; }

# 1. Minimised, then shown again by every route.
start_loomia minimise
wait_for 60 main_window_shown || fail "minimise: no main window"
wait_for 20 accessible shows Minimieren "push button" || fail "minimise: the accessibility bus shows no window button"
minimise() {
    accessible press Minimieren "push button" || fail "minimise: no minimise button"
    wait_for 10 main_window_gone || fail "minimise: the window stayed on screen"
}
minimise
"$loomia" >>"$work/minimise-second.log" 2>&1 || fail "minimise: the second launch exited $?"
wait_for 10 main_window_shown || fail "minimise: a second launch did not bring the window back"
minimise
"$loomia" "$work/in/data" >>"$work/minimise-second.log" 2>&1 || fail "minimise: opening a folder exited $?"
wait_for 10 main_window_shown || fail "minimise: a folder opened with Loomia did not bring the window back"
minimise
icon=$(tray_icon)
[ -n "$icon" ] || fail "minimise: no tray icon"
xdotool mousemove --window "$icon" 11 11 click 1
wait_for 10 main_window_shown || fail "minimise: a click on the tray icon did not bring the window back"
minimise
xdotool mousemove --window "$icon" 11 11 click 3
sleep 0.5
# The tray menu's first item is "Packen".
xdotool key Down Return
wait_for 10 main_window_shown || fail "minimise: the tray menu's Packen did not bring the window back"
end_loomia
echo "1. minimised window comes back: OK"

# 2. The session ends Loomia while the destination chooser is open.
for signal in TERM INT HUP; do
    for route in launch hand-over; do
        if [ "$route" = launch ]; then
            start_loomia "chooser-$signal" "$work/archive.zip"
        else
            start_loomia "chooser-$signal"
            wait_for 60 main_window_shown || fail "chooser $signal: no main window"
            "$loomia" "$work/archive.zip" >>"$work/chooser-second.log" 2>&1 || fail "the hand-over exited $?"
        fi
        wait_for 60 chooser_open || fail "chooser $signal $route: the destination chooser did not open"
        started=$(date +%s%N)
        kill -s "$signal" "$app"
        wait_for 3 sh -c "! kill -0 $app 2>/dev/null" ||
            fail "chooser $signal $route: loomia still runs 3 s after SIG$signal"
        echo "chooser $signal $route: ended after $((($(date +%s%N) - started) / 1000000)) ms"
        wait "$app" 2>/dev/null || true
        ! work_folder_left || fail "chooser $signal $route: a work folder stays in $TMPDIR"
    done
done
echo "2. quit signals with the chooser open: OK"

# 3. The queue card filled while the main window is hidden.
start_loomia queue
wait_for 60 main_window_shown || fail "queue: no main window"
"$loomia" "$work/projekt.7z" "$work/kaputt.zip" "$work/backup.tar.gz" >>"$work/queue-second.log" 2>&1 ||
    fail "queue: the hand-over exited $?"
wait_for 60 chooser_open || fail "queue: the destination chooser did not open"
xdotool windowactivate --sync "$(xdotool search --onlyvisible --name '^Zielordner zum Entpacken$' | head -1)"
xdotool type --delay 10 "$work/out"
xdotool key Return
wait_for 60 accessible shows "Erneut versuchen" "push button" || fail "queue: no failure shown after the run"
accessible press "Erneut versuchen" "push button"
sleep 1
wait_for 60 accessible shows "Erneut versuchen" "push button" || fail "queue: no failure shown after the retry"
accessible press "App-Fenster öffnen" "push button"
wait_for 20 accessible shows "Archiv-Warteschlange" list || fail "queue: the main window shows no queue"
accessible fits "Archiv-Warteschlange" 10 || fail "queue: the list cuts off its last block"
end_loomia
echo "3. queue card filled while hidden: OK"

# 4. "Autostart-Ordner öffnen": the entry's name is taken by a folder, so
# switching launch at login on fails and the button shows.
mkdir -p "$XDG_CONFIG_HOME/autostart/app.vantly.loomia.desktop/inside"
rm -f "$work/opened.txt"
start_loomia login
wait_for 60 main_window_shown || fail "login: no main window"
wait_for 20 accessible press Einstellungen "push button" || fail "login: no settings entry"
wait_for 20 accessible press "Beim Anmelden starten" || fail "login: no launch-at-login switch"
wait_for 20 accessible press "Autostart-Ordner öffnen" "push button" || fail "login: no button to the autostart folder"
wait_for 10 test -s "$work/opened.txt" || fail "login: the file manager was not asked to show anything"
grep -qx "file://$XDG_CONFIG_HOME/autostart" "$work/opened.txt" ||
    fail "login: the file manager was asked for $(cat "$work/opened.txt")"
end_loomia
rm -rf "$XDG_CONFIG_HOME/autostart"
echo "4. login items open the autostart folder: OK"

# 5. The language switch through its accessible action.
start_loomia language
wait_for 60 main_window_shown || fail "language: no main window"
wait_for 20 accessible press EN "check box" || fail "language: no EN segment"
wait_for 10 accessible shows Create "push button" || fail "language: the interface stayed German"
accessible checked EN || fail "language: EN is not checked"
! accessible checked DE || fail "language: DE is still checked"
end_loomia
echo "5. accessible language switch: OK"

# 6. A click of a few milliseconds on the sidebar's empty background, then
# the pointer moves on: the window stays.  A drag moves it.
start_loomia move
wait_for 60 main_window_shown || fail "move: no main window"
window=$(window_of 500)
position() { xdotool getwindowgeometry --shell "$window" | sed -n 's/^[XY]=//p' | paste -sd,; }
before=$(position)
xdotool mousemove --window "$window" 95 500 mousedown 1 mouseup 1
xdotool mousemove_relative --sync 150 80
sleep 0.5
xdotool mousemove_relative --sync 40 40
sleep 0.5
[ "$(position)" = "$before" ] || fail "move: a short click started a move (window at $(position), was $before)"
xdotool click 1
xdotool mousemove --window "$window" 95 500 mousedown 1
for step in 1 2 3 4 5 6 7 8 9 10; do xdotool mousemove_relative --sync 8 4; done
xdotool mouseup 1
wait_for 5 sh -c "[ \"\$(xdotool getwindowgeometry --shell $window | sed -n 's/^[XY]=//p' | paste -sd,)\" != '$before' ]" ||
    fail "move: dragging the background did not move the window"
end_loomia
echo "6. short click and drag: OK"
