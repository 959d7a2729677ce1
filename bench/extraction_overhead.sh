#!/usr/bin/env bash
# Extraction overhead of the engine: unpacks a tar.zst and a 7z of many files
# through enginectl, and runs the very same tool commands directly from this
# script in the same order (the floor this design can reach; target 1.03).
# Then, side by side: a tar.gz and a plain ZIP of FILES small files against
# the system TAR alone (targets 1.1 and 1.2), and the listing of that ZIP for
# the contents browser (enginectl list) against plain `7zz l -slt` with the
# environment the engine gives its tools (target 1.1), and as its floor the
# same 7zz read from a pipe by cat.
#
# Each pair runs ROUNDS times in alternating order; the minimum of each is
# kept, for the wall time and for the CPU time (user + system, children
# included), since other work on the machine stretches wall times.
#
#   bench/extraction_overhead.sh [BUILD_DIR] [SIZE_MB] [ROUNDS] [FILES]
#
# BENCH_DATA=FOLDER takes the four archives from FOLDER instead of making them
# (SIZE_MB and FILES then only label the output).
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
# The engine gives its tools TZ=:/etc/localtime when its own environment has no TZ.
unset TZ

work=$(mktemp -d "${BENCH_DIR:-/tmp}/loomia-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

if [ -n "${BENCH_DATA:-}" ]; then
    # Archives kept from an earlier run (data.tar.zst, data.7z, many.tar.gz,
    # many.zip), linked in instead of made again.
    for archive in data.tar.zst data.7z many.tar.gz many.zip; do
        ln "$BENCH_DATA/$archive" . 2>/dev/null || cp "$BENCH_DATA/$archive" .
    done
else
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
fi

# The engine's tar.zst path: a private folder in the target, a look at the
# decoded stream's first bytes, then the decoder feeding the system TAR
# through a pipe, the result moved into place, clean up.
direct_zst() {
    local stage="$1/.Loomia-direct"
    mkdir -m 700 "$stage" "$stage/Inhalt"
    "$tools/shared/zstd" -d -c -- "$work/data.tar.zst" 2>/dev/null | head -c 512 >/dev/null
    "$tools/shared/zstd" -d -c -- "$work/data.tar.zst" 2>/dev/null |
        (cd "$stage" && "$tools/system/tar" -xvkf - -C Inhalt --no-same-owner --no-same-permissions \
            --no-fflags --no-xattrs --no-acls >/dev/null 2>&1)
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

# The listing pair; the folder argument is not used.
seven_list() {
    TZ=:/etc/localtime "$tools/shared/7zz" l -slt -ba -sccUTF-8 -p- -- "$work/many.zip" >/dev/null
}
# 7zz's listing read from a pipe by a program that does nothing with it: what
# any reader of the tool's output pays before it has formed a single row.
seven_list_piped() {
    TZ=:/etc/localtime "$tools/shared/7zz" l -slt -ba -sccUTF-8 -p- -- "$work/many.zip" | cat >/dev/null
}
engine_list() {
    TMPDIR="$work" "$enginectl" list "$work/many.zip" >/dev/null
}

# Prints "wall cpu" in seconds for one run of the command with a fresh,
# empty output folder as its last argument.
timed() {
    local out="$work/out" times
    rm -rf "$out"
    mkdir "$out"
    sync
    times=$({
        TIMEFORMAT='%R %U %S'
        time "$@" "$out" >/dev/null 2>&1
    } 2>&1)
    rm -rf "$out"
    echo "$times" | awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }'
}

minimum() { sort -g | head -n 1; }

compare() {
    local label="$1" direct="$2" engine_run="$3" target="$4"
    : >"$work/engine.times"
    : >"$work/direct.times"
    # The order alternates so that neither side always runs after the other.
    for round in $(seq "$rounds"); do
        if [ $((round % 2)) -eq 1 ]; then
            timed $direct >>"$work/direct.times"
            timed $engine_run >>"$work/engine.times"
        else
            timed $engine_run >>"$work/engine.times"
            timed $direct >>"$work/direct.times"
        fi
    done
    local dw ew dc ec
    dw=$(cut -d' ' -f1 "$work/direct.times" | minimum)
    ew=$(cut -d' ' -f1 "$work/engine.times" | minimum)
    dc=$(cut -d' ' -f2 "$work/direct.times" | minimum)
    ec=$(cut -d' ' -f2 "$work/engine.times" | minimum)
    printf '%-26s %-11s wall %7.2f s  engine %7.2f s  ratio %.3f | cpu %7.2f s  engine %7.2f s  ratio %.3f | target %s\n' \
        "$label" "$direct" "$dw" "$ew" "$(echo "$ew / $dw" | bc -l)" "$dc" "$ec" "$(echo "$ec / $dc" | bc -l)" "$target"
    echo "  direct runs (wall cpu): $(paste -sd';' "$work/direct.times")"
    echo "  engine runs (wall cpu): $(paste -sd';' "$work/engine.times")"
}

# One untimed listing each, so both start from a warm cache.
seven_list "$work" || true
engine_list "$work" || true

compare "data.tar.zst ($size_mb MB)" direct_zst "engine data.tar.zst" 1.03
compare "data.7z ($size_mb MB)" direct_7z "engine data.7z" 1.03
archive=many.tar.gz
compare "many.tar.gz ($files files)" tar_alone "engine many.tar.gz" 1.1
archive=many.zip
compare "many.zip ($files files)" tar_alone "engine many.zip" 1.2
compare "many.zip listing" seven_list engine_list 1.1
compare "many.zip listing, pipe only" seven_list seven_list_piped -
