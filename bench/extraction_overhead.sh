#!/usr/bin/env bash
# Extraction overhead of the engine: unpacks a tar.zst and a 7z of many files
# through enginectl, and runs the very same tool commands directly from this
# script in the same order (the floor this design can reach).  Then, side by
# side with the system TAR alone: a tar.gz and a plain ZIP of FILES small
# files.  Prints the median wall time of each and their ratio.
#
#   bench/extraction_overhead.sh [BUILD_DIR] [SIZE_MB] [ROUNDS] [FILES]
#
# Needs about 5 × SIZE_MB plus FILES × 8 KB of free space under ${BENCH_DIR:-/tmp}.
set -euo pipefail

build=$(realpath "${1:-build}")
size_mb=${2:-1024}
rounds=${3:-3}
files=${4:-100000}
enginectl="$build/devtools/enginectl"
tools="$build/resources/Tools"
export LC_ALL=C.UTF-8 LRZIP=NOCONFIG

work=$(mktemp -d "${BENCH_DIR:-/tmp}/loomia-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

echo "Making ${size_mb} MB of test data in 256 KiB files ..." >&2
mkdir -p data/sub
# Text-like data (base64 of random bytes) compresses to about three quarters.
head -c $((size_mb * 1024 * 1024 * 3 / 4)) /dev/urandom | base64 -w 76 | split -b 256K -a 5 - data/sub/part-
"$tools/system/tar" -cf - data | "$tools/shared/zstd" -q -T0 -3 -o data.tar.zst
"$tools/shared/7zz" a -bd -mx=1 data.7z data >/dev/null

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
"$tools/system/tar" -czf many.tar.gz many
"$tools/system/tar" --format zip -cf many.zip many
rm -rf many

now() { date +%s.%N; }

# The engine's tar.zst path: a private folder in the target, decode into it,
# extract (the engine counts the entries from the TAR headers itself), move
# the result into place, clean up.
direct_zst() {
    local stage="$1/.Loomia-direct"
    mkdir -m 700 "$stage" "$stage/Inhalt" "$stage/Dekodiert"
    "$tools/shared/zstd" -d -o "$stage/Dekodiert/data.tar" -- "$work/data.tar.zst" >/dev/null 2>&1
    head -c 512 "$stage/Dekodiert/data.tar" >/dev/null
    "$tools/system/tar" -xvkf "$stage/Dekodiert/data.tar" -C "$stage/Inhalt" --no-same-owner \
        --no-same-permissions --no-fflags --no-xattrs --no-acls >/dev/null 2>&1
    mv "$stage/Inhalt/data" "$1/"
    rm -rf "$stage"
}

# The engine's 7z path: one 7-Zip extraction into the private folder, moved into place.
direct_7z() {
    local stage="$1/.Loomia-direct"
    mkdir -m 700 "$stage" "$stage/Inhalt"
    "$tools/shared/7zz" x -y -bsp1 -bb1 -p -aos "-o$stage/Inhalt" -- "$work/data.7z" >/dev/null 2>&1
    mv "$stage/Inhalt/data" "$1/"
    rm -rf "$stage"
}

# The system TAR alone, as a user would run it: run by root it would also
# restore owners and permission bits, which costs time per file, so root
# gives it a user's defaults.
user_defaults=()
if [ "$(id -u)" = 0 ]; then
    user_defaults=(--no-same-owner --no-same-permissions)
fi
tar_alone() {
    "$tools/system/tar" -xf "$work/$archive" -C "$1" "${user_defaults[@]}"
}

engine() {
    TMPDIR="$work" "$enginectl" unpack --to "$2" "$work/$1" >/dev/null
}

timed() {
    local out="$work/out" start end
    rm -rf "$out"
    mkdir "$out"
    sync
    start=$(now)
    "$@" "$out"
    end=$(now)
    rm -rf "$out"
    echo "$end - $start" | bc
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

for archive in data.tar.zst data.7z many.tar.gz many.zip; do
    case $archive in
        data.tar.zst) direct=direct_zst label="$size_mb MB" ;;
        data.7z) direct=direct_7z label="$size_mb MB" ;;
        *) direct=tar_alone label="$files files" ;;
    esac
    : >"$work/engine.times"
    : >"$work/direct.times"
    # The order alternates so that neither side always runs after the other.
    for round in $(seq "$rounds"); do
        if [ $((round % 2)) -eq 1 ]; then
            timed $direct >>"$work/direct.times"
            timed engine "$archive" >>"$work/engine.times"
        else
            timed engine "$archive" >>"$work/engine.times"
            timed $direct >>"$work/direct.times"
        fi
    done
    d=$(median <"$work/direct.times")
    e=$(median <"$work/engine.times")
    printf '%-14s %12s  %-10s %7.2f s  engine %7.2f s  ratio %.3f\n' \
        "$archive" "$label" "$direct" "$d" "$e" "$(echo "$e / $d" | bc -l)"
    echo "  direct runs: $(xargs printf '%.2f ' <"$work/direct.times")"
    echo "  engine runs: $(xargs printf '%.2f ' <"$work/engine.times")"
done
