#!/usr/bin/env bash
# A person dragging big entries out of Loomia into a real file manager, many
# times in a row: the built `loomia` lists an archive with one big entry,
# the entry is dragged with xdotool at a person's pace into the file
# manager's folder, and every arrival is checked (same bytes, the archive's
# time, nothing of the drop left in Loomia's temporary folder afterwards).
# Not part of ctest: it needs a desktop session and minutes per manager.
#
#   /work/shared/tools/desktop-session.sh tests/app/dragout_walk.sh BUILD [MANAGER...]
#
# MANAGER is thunar (the default: thunar and dolphin), dolphin or pcmanfm-qt.
# Environment: ROUNDS (10), SIZE_MB (1000), ENTRY=folder (drag a folder that
# holds the big file and two small ones in a subfolder, instead of the file),
# WALK_DATA (a folder to keep the archive in between runs; made in the work
# folder otherwise), KEEP=1 keeps the work folder (screenshots, logs,
# report.txt).
set -euo pipefail
build=$(cd "$1" && pwd)
shift
managers=("$@")
[ ${#managers[@]} -gt 0 ] || managers=(thunar dolphin)
rounds=${ROUNDS:-10}
size_mb=${SIZE_MB:-1000}
here=$(cd "$(dirname "$0")" && pwd)
for tool in xdotool import cmp 7zz; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool not installed"; exit 77; }
done
[ -n "${DISPLAY:-}" ] || { echo "run it inside desktop-session.sh"; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/loomia-dragwalk.XXXXXX")
pids=()
source "$here/program_steps.sh"
if [ -n "${KEEP:-}" ]; then trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; echo "kept $work"' EXIT; fi

# The archive: one entry of SIZE_MB megabytes that deflate packs to about
# three quarters (base64 text), so extracting it takes seconds, not no time;
# or a folder holding such a file and two small ones.
data=${WALK_DATA:-$work/data}
mkdir -p "$data"
if [ "${ENTRY:-file}" = folder ]; then
    entry=Projektordner
    archive="$data/Projekt-${size_mb}.zip"
else
    entry=Filmaufnahme.bin
    archive="$data/Aufnahmen-${size_mb}.zip"
fi
original="$data/$entry-${size_mb}"
if [ ! -s "$archive" ]; then
    echo "Making a ${size_mb} MB entry and its archive ..." >&2
    made="$data/making"
    rm -rf "$made" && mkdir -p "$made"
    big="$made/$entry"
    if [ "${ENTRY:-file}" = folder ]; then
        mkdir -p "$made/$entry/Notizen"
        echo "Besprechung am Montag" >"$made/$entry/Notizen/Montag.txt"
        echo "Liste" >"$made/$entry/Liste.txt"
        touch -d '2020-11-12 13:14:15' "$made/$entry/Notizen/Montag.txt" "$made/$entry/Liste.txt"
        big="$made/$entry/Filmaufnahme.bin"
    fi
    head -c $((size_mb * 750000)) /dev/urandom | base64 -w 76 >"$big"
    truncate -s $((size_mb * 1000000)) "$big"
    touch -d '2021-03-04 05:06:07' "$big"
    (cd "$made" && 7zz a -tzip -mx=1 "$archive" "$entry" >/dev/null)
    mv "$made/$entry" "$original"
    rm -rf "$made"
fi

source "$here/private_session.sh"
private_session "$work/session" <<CONF
language=de
CONF
report="$work/report.txt"
: >"$report"
status=0
for manager in "${managers[@]}"; do
    folder="$HOME/Abgelegt-$manager"
    mkdir -p "$folder"
    "$build/app/loomia" >"$work/loomia-$manager.log" 2>&1 &
    loomia_pid=$!
    pids+=("$loomia_pid")
    wait_for 30 sh -c 'xdotool search --onlyvisible --name "^Loomia$" | grep -q .' || fail "Loomia did not show"
    xdotool windowmove "$(xdotool search --onlyvisible --name '^Loomia$' | head -1)" 0 120
    case $manager in
    thunar) thunar "$folder" >"$work/$manager.log" 2>&1 & ;;
    dolphin) dolphin --new-window "$folder" >"$work/$manager.log" 2>&1 & ;;
    pcmanfm-qt) pcmanfm-qt "$folder" >"$work/$manager.log" 2>&1 & ;;
    *) fail "unknown file manager $manager" ;;
    esac
    manager_pid=$!
    pids+=("$manager_pid")
    class=$manager
    [ "$manager" = thunar ] && class=Thunar
    wait_for 30 sh -c "xdotool search --onlyvisible --class '$class' | grep -q ." || fail "$manager did not show"
    sleep 2
    for window in $(xdotool search --onlyvisible --class "$class"); do
        xdotool windowsize "$window" 460 620 windowmove "$window" 810 140 || true
    done
    sleep 1
    echo "== $manager: $rounds drags of $entry ($size_mb MB)" | tee -a "$report"
    /usr/bin/python3 "$here/dragout_walk.py" loomia "$manager" "$archive" "$entry" "$original" "$folder" \
        "$TMPDIR" "$rounds" "$report" || status=1
    kill "$manager_pid" "$loomia_pid" 2>/dev/null || true
    wait "$loomia_pid" 2>/dev/null || true
    rm -rf "$folder"
done
cat "$report"
exit $status
