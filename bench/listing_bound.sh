#!/usr/bin/env bash
# Listings of names far longer than any file system allows, against the
# bound: memory at most three times the bytes of the names plus 250 bytes per
# entry, time within twice the tool's own listing.  Makes two .tar.zst
# archives of empty files with PAX names:
#   long: ENTRIES names of 60 KB each (one level);
#   deep: ENTRIES / 10 names of 60 KB made of 200-byte folders (300 levels).
# For each it times the tool's own listing (zstd -dc | bsdtar -tf -) and runs
# bench_ListingBound (the contents listing, then the browser over it).
#
#   bench/listing_bound.sh [BUILD_DIR] [ENTRIES]      (default 5000)
set -euo pipefail

build=$(realpath "${1:-build}")
entries=${2:-5000}
work=$(mktemp -d "${BENCH_DIR:-/tmp}/loomia-namebench-XXXXXX")
trap 'rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8

make_archive() { # NAME COUNT SEGMENT (0: one level)
    python3 - "$work/$1.tar" "$2" "$3" <<'PY'
import sys, tarfile
out, count, segment = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
with tarfile.open(out, "w", format=tarfile.PAX_FORMAT) as archive:
    for i in range(count):
        name = f"{i:06d}-"
        if segment:
            while len(name) < 60000:
                name += "n" * (segment - 1) + "/"
            name = name[:60000].rstrip("/")
        else:
            name += "n" * (60000 - len(name))
        info = tarfile.TarInfo(name)
        archive.addfile(info)
PY
    zstd -q -19 --rm "$work/$1.tar" -o "$work/$1.tar.zst"
}

for kind in long deep; do
    if [[ $kind == long ]]; then count=$entries segment=0; else count=$((entries / 10)) segment=200; fi
    echo "Making $kind.tar.zst ($count entries) ..." >&2
    make_archive "$kind" "$count" "$segment"
    start=$(date +%s.%N)
    zstd -dc "$work/$kind.tar.zst" | bsdtar -tf - >/dev/null
    tool=$(echo "$(date +%s.%N) - $start" | bc -l)
    printf '%s: the tool'"'"'s own listing %.2f s\n' "$kind" "$tool"
    QT_QPA_PLATFORM=offscreen TMPDIR="$work" "$build/bench/bench_ListingBound" "$work/$kind.tar.zst" 2>/dev/null |
        sed "s/^/$kind: /"
done
