#!/usr/bin/env bash
# Drag-out speed: one small entry dragged out of a ZIP and a tar.gz of FILES
# small files (the first, the middle and the last entry), against the
# system TAR's own time to reach and extract that entry (bsdtar -x with -q,
# which stops at the entry).  Target: the drag costs at most 0.5 s more.
#
# The drag runs as the browser runs it (bench_DragOutWrite: private folder,
# engine, containment check, move to the drop place) and reports its own
# wall time; the tool is timed as a process.  Each pair runs ROUNDS times in
# alternating order and the minimum of each is kept, since other work on
# the machine stretches wall times.
#
#   bench/dragout_overhead.sh [BUILD_DIR] [ROUNDS] [FILES]
#
# BENCH_DATA=FOLDER takes many.zip and many.tar.gz from FOLDER (as
# bench/extraction_overhead.sh makes them) instead of making them.
set -euo pipefail

build=$(realpath "${1:-build}")
rounds=${2:-3}
files=${3:-100000}
drag="$build/bench/bench_DragOutWrite"
resources="$build/resources"
tar="$resources/Tools/system/tar"
export LC_ALL=C.UTF-8

work=$(mktemp -d "${BENCH_DIR:-/tmp}/loomia-dragbench-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

if [ -n "${BENCH_DATA:-}" ]; then
    for archive in many.zip many.tar.gz; do
        ln "$BENCH_DATA/$archive" . 2>/dev/null || cp "$BENCH_DATA/$archive" .
    done
else
    echo "Making ${files} small files (200 to 2500 bytes) ..." >&2
    mkdir many
    for d in $(seq 0 $(((files - 1) / 1000))); do mkdir "many/d$(printf %03d "$d")"; done
    head -c 3000000 /dev/urandom | base64 -w 0 >pool
    awk -v n="$files" 'BEGIN { srand(1); getline pool < "pool"; size = length(pool)
        for (i = 0; i < n; i++) {
            name = sprintf("many/d%03d/f%06d.txt", int(i / 1000), i)
            printf "%s", substr(pool, 1 + int(rand() * (size - 2600)), 200 + int(rand() * 2300)) > name
            close(name)
        } }'
    rm pool
    "$tar" -czf many.tar.gz many
    "$tar" --format zip -cf many.zip many
    rm -rf many
fi

entry_at() { printf 'many/d%03d/f%06d.txt' $(($1 / 1000)) "$1"; }

# The drag's own wall time in seconds.
drag_once() {
    rm -rf out && mkdir out
    TMPDIR="$work" "$drag" "$resources" "$work/$1" "$2" out/dropped.txt
}

# The system TAR alone, as a user would run it (as root with a user's defaults).
tool_once() {
    rm -rf out && mkdir out
    local times
    times=$({
        TIMEFORMAT='%R'
        time "$tar" -xqf "$work/$1" -C out --no-same-owner --no-same-permissions -- "$2" >/dev/null 2>&1
    } 2>&1)
    echo "$times"
}

minimum() { sort -g | head -n 1; }

printf '%-14s %-24s %8s %8s %8s\n' archive entry drag tool extra
worst=0
for archive in many.zip many.tar.gz; do
    for index in 0 $((files / 2)) $((files - 1)); do
        entry=$(entry_at "$index")
        : >drag.times
        : >tool.times
        for round in $(seq "$rounds"); do
            if [ $((round % 2)) = 1 ]; then
                drag_once "$archive" "$entry" >>drag.times
                tool_once "$archive" "$entry" >>tool.times
            else
                tool_once "$archive" "$entry" >>tool.times
                drag_once "$archive" "$entry" >>drag.times
            fi
        done
        d=$(minimum <drag.times)
        t=$(minimum <tool.times)
        extra=$(awk -v d="$d" -v t="$t" 'BEGIN { printf "%.3f", d - t }')
        worst=$(awk -v w="$worst" -v e="$extra" 'BEGIN { print (e > w ? e : w) }')
        printf '%-14s %-24s %8.3f %8.3f %8s\n' "$archive" "$entry" "$d" "$t" "$extra"
    done
done
echo "largest extra time: ${worst} s (target 0.5 s)"
