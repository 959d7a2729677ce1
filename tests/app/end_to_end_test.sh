#!/usr/bin/env bash
# The built program end to end, offscreen, with private home and XDG folders
# and settings written before the start (extraction destination saved, quit
# after extraction on, tray icon off):
# - `loomia archive.zip` starts extracting; a second `loomia other.7z` while
#   that job runs hands its archive over and ends; the first extracts both,
#   one after the other, and exits 0 with no "Loomia-" work folder left.
#   The first job is held at its first tool call by a gate in a private
#   resource folder, so the second launch always meets a running job.
# - `loomia --background` shows no window until a later launch reopens it.
# Windows are seen through Qt's painting log: a shown window is flushed.
# Usage: end_to_end_test.sh <build dir>
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d "$build/e2e.XXXXXX")
pids=()
source "$(dirname "$0")/program_steps.sh"
alive() { kill -0 "$1" 2>/dev/null; }

# A private install-like folder: the program and a resource folder whose
# 7zz waits for the gate file before it runs.
prefix="$work/prefix"
mkdir -p "$prefix/bin" "$prefix/share/loomia"
ln "$build/app/loomia" "$prefix/bin/loomia" 2>/dev/null || cp "$build/app/loomia" "$prefix/bin/loomia"
cp -a "$build/resources" "$prefix/share/loomia/Resources"
seven="$prefix/share/loomia/Resources/Tools/shared/7zz"
real_seven=$(readlink -f "$seven")
[ -x "$real_seven" ] || fail "no 7zz in the build's resource folder"
rm "$seven"
cat >"$seven" <<GATE
#!/bin/sh
if [ ! -e "$work/gate.open" ]; then
    echo reached >>"$work/gate.reached"
    while [ ! -e "$work/gate.open" ]; do sleep 0.05; done
fi
exec "$real_seven" "\$@"
GATE
chmod +x "$seven"
make_gate_signal
loomia="$prefix/bin/loomia"

# A private desktop session.
source "$(dirname "$0")/private_session.sh"
private_session "$work" <<CONF
language=en
unpackDestinationPath=$work/out
closeAfterUnpacking=true
revealAfterUnpacking=false
openAfterUnpacking=false
trashAfterUnpacking=false
showMenuBar=false
CONF
export QT_QPA_PLATFORM=offscreen
export QT_LOGGING_RULES="qt.widgets.painting=true" QT_MESSAGE_PATTERN="%{category}: %{message}"
mkdir -p "$work/out" "$work/in/first" "$work/in/second"
socket="$XDG_RUNTIME_DIR/app.vantly.loomia.socket"
echo "first words" >"$work/in/first/note.txt"
echo "second words" >"$work/in/second/other-note.txt"
(cd "$work/in" && bsdtar -a -cf "$work/archive.zip" first)
(cd "$work/in" && 7zz a -bd "$work/other.7z" second >/dev/null)

# A window is shown when Qt flushes it.
flushed() { grep -q "Flushing.*$2" "$work/$1.log"; }

# 1. Hand-over during a running job.
cd "$work"
"$loomia" archive.zip >"$work/first.log" 2>&1 &
first=$!
pids+=("$first")
wait_for 60 gate_reached || fail "the first launch never started extracting"
alive "$first" || fail "the first launch ended early"
timeout 30 "$loomia" other.7z >"$work/second.log" 2>&1 || fail "the second launch exited $?"
alive "$first" || fail "the first launch ended before its job did"
flushed second "" && fail "the second launch showed a window of its own"
touch "$work/gate.open"
status=0
timeout 120 tail --pid="$first" -f /dev/null || fail "the first launch did not quit"
wait "$first" || status=$?
[ "$status" -eq 0 ] || fail "the first launch exited $status"
[ "$(cat "$(find "$work/out" -name note.txt | head -1)")" = "first words" ] || fail "archive.zip not extracted"
[ "$(cat "$(find "$work/out" -name other-note.txt | head -1)")" = "second words" ] ||
    fail "other.7z, handed over, not extracted"
flushed first "GlassProgressWindow" || fail "the first launch never showed its compact window"
flushed first "MainWindow" && fail "the first launch showed its main window"
if find "$TMPDIR" -maxdepth 1 -name 'Loomia-*' | grep -q .; then fail "work folder left in $TMPDIR"; fi

# 2. A background launch shows nothing; a later launch without documents
# reopens it with its main window.
rm -f "$socket"
"$loomia" --background >"$work/background.log" 2>&1 &
background=$!
pids+=("$background")
wait_for 60 test -S "$socket" || fail "the background launch never listened"
# The main window of a normal launch comes 0.2 s after launching; give it
# far longer to be sure none comes.
for _ in $(seq 20); do
    alive "$background" || fail "the background launch ended by itself"
    flushed background "" && fail "the background launch showed a window"
    sleep 0.05
done
sleep 1
flushed background "" && fail "the background launch showed a window"
timeout 30 "$loomia" >"$work/reopen.log" 2>&1 || fail "the reopening launch exited $?"
wait_for 30 flushed background "MainWindow" || fail "a reopen did not show the main window"
kill "$background"
wait "$background" || true
echo "end to end: OK"
