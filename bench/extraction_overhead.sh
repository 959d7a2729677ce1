#!/usr/bin/env bash
# Extraction overhead of the engine: unpacks a tar.zst and a 7z of many files
# through enginectl, and runs the very same tool commands directly from this
# script in the same order (the floor this design can reach).  Prints the
# median wall time of each and their ratio.
#
#   bench/extraction_overhead.sh [BUILD_DIR] [SIZE_MB] [ROUNDS]
#
# Needs about 5 × SIZE_MB of free space under ${BENCH_DIR:-/tmp}.
set -euo pipefail

build=$(realpath "${1:-build}")
size_mb=${2:-1024}
rounds=${3:-3}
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

now() { date +%s.%N; }

# The engine's tar.zst path: decode into a work folder, list, extract, clean up.
direct_zst() {
    local temp
    temp=$(mktemp -d "$work/Loomia-direct-XXXXXX")
    mkdir "$temp/Dekodiert"
    "$tools/shared/zstd" -d -o "$temp/Dekodiert/data.tar" -- "$work/data.tar.zst" >/dev/null 2>&1
    head -c 512 "$temp/Dekodiert/data.tar" >/dev/null
    "$tools/system/tar" -tf "$temp/Dekodiert/data.tar" >/dev/null 2>&1
    "$tools/system/tar" -xvkf "$temp/Dekodiert/data.tar" -C "$1" --no-same-owner >/dev/null 2>&1
    rm -rf "$temp"
}

# The engine's 7z path: one 7-Zip extraction (and an empty work folder).
direct_7z() {
    local temp
    temp=$(mktemp -d "$work/Loomia-direct-XXXXXX")
    "$tools/shared/7zz" x -y -bsp1 -bb1 -p -aos "-o$1" -- "$work/data.7z" >/dev/null 2>&1
    rm -rf "$temp"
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

for archive in data.tar.zst data.7z; do
    case $archive in
        *.zst) direct=direct_zst ;;
        *) direct=direct_7z ;;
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
    printf '%-14s %5d MB  direct %7.2f s  engine %7.2f s  ratio %.3f\n' \
        "$archive" "$size_mb" "$d" "$e" "$(echo "$e / $d" | bc -l)"
    echo "  direct runs: $(xargs printf '%.2f ' <"$work/direct.times")"
    echo "  engine runs: $(xargs printf '%.2f ' <"$work/engine.times")"
done
