#!/usr/bin/env bash
# Listing overhead of the engine: lists a ZIP of many entries for the
# contents browser (enginectl list, the engine's catalog) and runs plain
# `7zz l -slt` on it with the environment the engine gives its tools.
# Prints the median wall time of each and their ratio (target: at most 1.1).
#
#   bench/listing_overhead.sh [BUILD_DIR] [ENTRIES] [ROUNDS]
set -euo pipefail

build=$(realpath "${1:-build}")
entries=${2:-100000}
rounds=${3:-5}
enginectl="$build/devtools/enginectl"
# The environment the engine gives every tool when Loomia's own has no TZ.
unset TZ
export LC_ALL=C.UTF-8 LRZIP=NOCONFIG
seven=$(command -v 7zz)

work=$(mktemp -d "${BENCH_DIR:-/tmp}/loomia-listbench-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

echo "Making a ZIP of $entries entries ..." >&2
mkdir -p data
(cd data && seq -f 'd%03g' 0 99 | xargs mkdir -p &&
    seq 0 $((entries - 101)) | awk '{ printf "d%03d/file-%07d.txt\n", $1 % 100, $1 }' | xargs touch)
(cd data && "$seven" a -tzip -mx=0 -bd ../many.zip . >/dev/null)

now() { date +%s.%N; }

direct() {
    TZ=:/etc/localtime "$seven" l -slt -ba -sccUTF-8 -p- -- "$work/many.zip" >/dev/null
}
engine() {
    TMPDIR="$work" "$enginectl" list "$work/many.zip" >/dev/null
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

elapsed() {
    local start end
    start=$(now)
    "$1"
    end=$(now)
    echo "$end - $start" | bc -l
}

# One untimed run each, so both start from a warm cache; then the two in
# turns, so a change in the machine's load meets both alike.
direct
engine
: >"$work/direct.times"
: >"$work/engine.times"
for ((i = 0; i < rounds; i++)); do
    elapsed direct >>"$work/direct.times"
    elapsed engine >>"$work/engine.times"
done
echo "7zz l -slt runs (s):    $(tr '\n' ' ' <"$work/direct.times")" >&2
echo "enginectl list runs (s): $(tr '\n' ' ' <"$work/engine.times")" >&2
d=$(median <"$work/direct.times")
e=$(median <"$work/engine.times")
printf 'ZIP listing, %d entries: 7zz l -slt %.3f s, enginectl list %.3f s, ratio %.3f (target <= 1.1)\n' \
    "$entries" "$d" "$e" "$(echo "$e / $d" | bc -l)"
