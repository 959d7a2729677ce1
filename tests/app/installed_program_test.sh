#!/usr/bin/env bash
# Installs the build into a fresh prefix (a folder with a space, not on
# PATH) and runs the installed program there with private home and XDG
# folders (offscreen): the install folder is complete, its tools resolve,
# the launcher names the installed program by its absolute path and starts
# it, an archive opened with the program is extracted to the saved folder
# and the program quits, and a background launch keeps running until it is
# ended.
# Usage: installed_program_test.sh <build dir>
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
background=""
cleanup() {
    [ -n "$background" ] && kill "$background" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix="$work/Meine Programme/Loomia"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "install"; }

# The install folder.
for item in bin/loomia share/applications/app.vantly.loomia.desktop share/metainfo/app.vantly.loomia.metainfo.xml \
    share/mime/packages/app.vantly.loomia.xml share/icons/hicolor/scalable/apps/app.vantly.loomia.svg \
    share/icons/hicolor/48x48/apps/app.vantly.loomia.png share/icons/hicolor/256x256/apps/app.vantly.loomia.png \
    share/loomia/Resources/images/MenuBarRAR.png share/loomia/Resources/images/AppIconPreview.png; do
    [ -e "$prefix/$item" ] || fail "missing $item"
done
# Every tool resolves to a program, and none points back into the build.
tools=0
for tool in "$prefix"/share/loomia/Resources/Tools/*/*; do
    name=${tool#"$prefix/share/loomia/Resources/Tools/"}
    [ "$name" = x86_64/rar ] && [ ! -e /usr/bin/rar ] && continue # installed by the user, maybe later
    [ -x "$tool" ] || fail "tool $name does not resolve"
    case "$(readlink -f "$tool")" in "$build"/*) fail "tool $name points into the build" ;; esac
    tools=$((tools + 1))
done
[ "$tools" -ge 10 ] || fail "only $tools tools installed"
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$prefix/share/metainfo/app.vantly.loomia.metainfo.xml" >/dev/null ||
        fail "metainfo does not validate"
fi
launcher="$prefix/share/applications/app.vantly.loomia.desktop"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$launcher" || fail "desktop file"
fi
grep -qxF "Exec=\"$prefix/bin/loomia\" %F" "$launcher" || fail "launcher: $(grep '^Exec=' "$launcher")"
grep -qxF "TryExec=$prefix/bin/loomia" "$launcher" || fail "launcher: $(grep '^TryExec=' "$launcher")"

# A private desktop session.
source "$(dirname "$0")/private_session.sh"
private_session "$work" <<CONF
unpackDestinationPath=$work/out
closeAfterUnpacking=true
revealAfterUnpacking=false
openAfterUnpacking=false
trashAfterUnpacking=false
showMenuBar=false
CONF
export QT_QPA_PLATFORM=offscreen
mkdir -p "$work/out" "$work/in/folder"
echo "packed words" >"$work/in/folder/note.txt"
(cd "$work/in" && bsdtar -a -cf "$work/archive.zip" folder)

# Opening an archive extracts it and quits.
cd "$work"
timeout 60 "$prefix/bin/loomia" archive.zip >"$work/run.log" 2>&1 || { cat "$work/run.log"; fail "loomia archive.zip exited $?"; }
found=$(find "$work/out" -name note.txt | head -1)
[ -n "$found" ] || { cat "$work/run.log"; ls -R "$work/out"; fail "nothing extracted"; }
[ "$(cat "$found")" = "packed words" ] || fail "extracted file differs"
if ls "$TMPDIR" | grep -q '^Loomia-'; then fail "work folder left in $TMPDIR"; fi

# The launcher starts the installed program with the chosen file, as a
# file manager's "open with" does.
if command -v gio >/dev/null; then
    rm -rf "$work/out"/*
    (cd / && PATH=/usr/bin:/bin gio launch "$launcher" "$work/archive.zip") >"$work/launcher.log" 2>&1 ||
        { cat "$work/launcher.log"; fail "gio launch"; }
    for _ in $(seq 600); do
        [ -n "$(find "$work/out" -name note.txt)" ] && break
        sleep 0.1
    done
    [ -n "$(find "$work/out" -name note.txt)" ] || { cat "$work/launcher.log"; fail "the launcher did not run Loomia"; }
    for _ in $(seq 300); do pgrep -f "^$prefix/bin/loomia" >/dev/null || break; sleep 0.1; done
fi

# A background launch shows nothing and keeps running until it is ended;
# a later launch hands its archive over to it.
rm -rf "$work/out"/*
rm -f "$XDG_RUNTIME_DIR/app.vantly.loomia.socket"
"$prefix/bin/loomia" --background >"$work/background.log" 2>&1 &
background=$!
for _ in $(seq 600); do
    [ -S "$XDG_RUNTIME_DIR/app.vantly.loomia.socket" ] && break
    kill -0 "$background" 2>/dev/null || fail "background launch ended by itself"
    sleep 0.1
done
kill -0 "$background" 2>/dev/null || fail "background launch ended by itself"
timeout 30 "$prefix/bin/loomia" "$work/archive.zip" || fail "handing over failed"
# The running instance extracts and then quits (quit after extraction).
wait "$background" || fail "background instance exited $?"
background=""
[ -n "$(find "$work/out" -name note.txt)" ] || { cat "$work/background.log"; fail "handed archive not extracted"; }

# Without any document the background instance stays until it is killed.
rm -f "$XDG_RUNTIME_DIR/app.vantly.loomia.socket"
"$prefix/bin/loomia" --background >"$work/background.log" 2>&1 &
background=$!
for _ in $(seq 600); do
    [ -S "$XDG_RUNTIME_DIR/app.vantly.loomia.socket" ] && break
    sleep 0.1
done
kill -0 "$background" 2>/dev/null || fail "background launch ended by itself"
kill "$background"
wait "$background" || true
background=""
echo "installed program: OK"
