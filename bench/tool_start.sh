#!/usr/bin/env bash
# The cost of one tool start, plain and confined, as root and as a normal
# user ("nobody", through setpriv; needs root), in a small process and in one
# that holds MEMORY_MB of touched memory as the running program does.
#
#   bench/tool_start.sh [BUILD_DIR] [ROUNDS] [MEMORY_MB]
set -euo pipefail
build=$(realpath "${1:-build}")
rounds=${2:-300}
memory=${3:-300}
bench="$build/bench/bench_ToolStart"
[ -x "$bench" ] || { echo "build bench_ToolStart first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 0755 "$work"
cp "$bench" "$work/bench_ToolStart"
for held in 0 "$memory"; do
    if [ "$(id -u)" = 0 ]; then
        echo "root:"
        TMPDIR="$work" "$work/bench_ToolStart" "$rounds" "$held"
        echo "normal user:"
        mkdir -p "$work/user" && chmod 0777 "$work/user"
        TMPDIR="$work/user" setpriv --reuid=65534 --regid=65534 --clear-groups "$work/bench_ToolStart" "$rounds" "$held"
    else
        echo "$(id -un):"
        TMPDIR="$work" "$work/bench_ToolStart" "$rounds" "$held"
    fi
done
