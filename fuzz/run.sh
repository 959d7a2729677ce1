#!/usr/bin/env bash
# Builds the fuzz targets and runs each for a set time.
#   fuzz/run.sh [SECONDS] [TARGET...]
# SECONDS (default 60) per target; 0 runs every target once over its seeds
# and saved corpus (a quick check that nothing known crashes).  Without
# targets, all of them.  Up to FUZZ_JOBS targets run at once (default 4),
# each on one core.  The build goes to $FUZZ_BUILD (default build-fuzz in
# the source tree); per target it keeps a growing corpus in corpus/<target>,
# the log in logs/<target>.log and crashing inputs in crashes/<target>/.
# Seeds: the tests' archive writers (make_seeds) and fuzz/corpus/<target>,
# the inputs that once failed.
# Exit status 1 when any target crashed, hung or ran out of memory.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD

seconds=${1:-60}
shift || true
build=${FUZZ_BUILD:-$source_dir/build-fuzz}
jobs=${FUZZ_JOBS:-4}

# libFuzzer and the sanitizer runtimes come with clang's runtime package,
# which clang itself only recommends.
if ! command -v clang++ >/dev/null ||
    [ ! -e "$(clang++ -print-resource-dir)/lib/linux/libclang_rt.fuzzer-x86_64.a" ]; then
    echo "fuzz/run.sh needs clang with libFuzzer: apt-get install clang libclang-rt-dev" >&2
    exit 2
fi

launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S fuzz -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$jobs"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    mapfile -t targets <"$build/targets.txt"
fi

rm -rf "$build/seeds"
"$build/make_seeds" "$build/seeds"
mkdir -p "$build/logs"

run_target() {
    local target=$1
    local corpus=$build/corpus/$target crashes=$build/crashes/$target
    mkdir -p "$corpus" "$crashes"
    local inputs=("$corpus")
    for extra in "$build/seeds/$target" "$source_dir/fuzz/corpus/$target"; do
        if [ -d "$extra" ]; then
            inputs+=("$extra")
        fi
    done
    # A loaded machine can stall one input for seconds; a real hang runs on.
    local limits=(-timeout=30 -rss_limit_mb=2048 -malloc_limit_mb=1024 -print_final_stats=1
        -artifact_prefix="$crashes/")
    if [ "$seconds" -eq 0 ]; then
        "$build/$target" "${limits[@]}" -runs=0 "${inputs[@]}"
    else
        "$build/$target" "${limits[@]}" -max_total_time="$seconds" "${inputs[@]}"
    fi
}

# The figures of one finished run: executions, coverage, corpus size.
summary() {
    local target=$1 log=$build/logs/$1.log status=$2
    local runs cov ft
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    local corpus
    corpus=$(grep -o 'corp: [0-9]*/[0-9]*[a-zA-Z]*' "$log" | tail -1 | cut -d' ' -f2)
    local verdict=ok
    if [ "$status" -ne 0 ]; then
        verdict="FAILED (see $log and $build/crashes/$target/)"
    fi
    printf '%-22s %10s execs  cov %5s  ft %6s  corpus %12s  %s\n' \
        "$target" "${runs:-?}" "${cov:-?}" "${ft:-?}" "${corpus:-?}" "$verdict"
}

rm -f "$build"/logs/*.status
running=0
for target in "${targets[@]}"; do
    if [ "$running" -ge "$jobs" ]; then
        wait -n || true
        running=$((running - 1))
    fi
    (
        status=0
        run_target "$target" >"$build/logs/$target.log" 2>&1 || status=$?
        echo "$status" >"$build/logs/$target.status"
    ) &
    running=$((running + 1))
done
wait

failed=0
for target in "${targets[@]}"; do
    status=$(cat "$build/logs/$target.status")
    summary "$target" "$status"
    if [ "$status" -ne 0 ]; then
        failed=1
    fi
done
exit "$failed"
