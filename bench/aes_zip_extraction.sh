#!/usr/bin/env bash
# Extracting an AES-256 ZIP of about 200 MB as a queue job does (the
# password probe's listing and complete test, then the ZIP reader), against
# `7zz x` of the same file.  Three timings, medians of ROUNDS runs:
#   7zz x                   the tool alone
#   job                     enginectl unpack --probe: probe and extraction
#                           in one engine, as the queue runs them
#   probe, then reader      the probe and the extraction in two engines: the
#                           reader cannot know the password was just tested
#                           and tests it again (what every job did before)
# Target: job at most 2x 7zz x.
#
#   bench/aes_zip_extraction.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail

build=$(realpath "${1:-build}")
rounds=${2:-3}
enginectl="$build/devtools/enginectl"
seven=$(command -v 7zz)

work=$(mktemp -d "${BENCH_DIR:-/tmp}/loomia-aesbench-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

echo "Making an AES-256 ZIP of about 200 MB ..." >&2
mkdir data
# Half text that deflates well, half data that does not, in 40 files.
python3 - data <<'PY'
import os, random, sys
random.seed(1)
words = ["archive", "folder", "entry", "password", "volume", "listing", "extract", "staging", "data",
         "file", "name", "link", "size", "time", "queue", "progress", "message", "reader", "tool", "test"]
block = " ".join(random.choice(words) + str(random.randrange(1000)) for _ in range(400_000)).encode()
for i in range(20):
    with open(os.path.join(sys.argv[1], f"text-{i:02d}.txt"), "wb") as out:
        for k in range(5):
            out.write(b"%d %d\n" % (i, k) + block)
    with open(os.path.join(sys.argv[1], f"binary-{i:02d}.bin"), "wb") as out:
        out.write(os.urandom(6_000_000))
PY
(cd data && "$seven" a -tzip -mem=AES256 -pgeheim -bd ../aes.zip . >/dev/null)
echo "$(du -m aes.zip | cut -f1) MB archive, $(du -sm data | cut -f1) MB of data" >&2

now() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

direct() { rm -rf out && "$seven" x -y -pgeheim -oout aes.zip >/dev/null; }
job() { rm -rf out && mkdir out && echo geheim | "$enginectl" unpack --password-stdin --probe --to out/aes aes.zip >/dev/null; }
twice() {
    rm -rf out && mkdir out
    echo geheim | "$enginectl" probe --password-stdin aes.zip >/dev/null
    echo geheim | "$enginectl" unpack --password-stdin --to out/aes aes.zip >/dev/null
}
elapsed() {
    local start end
    start=$(now)
    "$1"
    end=$(now)
    echo "$end - $start" | bc -l
}

direct
job
for name in direct job twice; do : >"$work/$name.times"; done
for ((i = 0; i < rounds; i++)); do
    for name in direct job twice; do
        elapsed "$name" >>"$work/$name.times"
    done
done
d=$(median <"$work/direct.times")
j=$(median <"$work/job.times")
t=$(median <"$work/twice.times")
printf 'AES ZIP: 7zz x %.2f s; job %.2f s (%.2fx, target <= 2); probe, then reader %.2f s (%.2fx)\n' \
    "$d" "$j" "$(echo "$j / $d" | bc -l)" "$t" "$(echo "$t / $d" | bc -l)"
