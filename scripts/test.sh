#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh

jobs=$(nproc)
cmake -S . -B build -G Ninja -DLOOMIA_WERROR=ON
cmake --build build -j "$jobs"

# Style: every C++ file is clang-formatted.
mapfile -t sources < <(git ls-files '*.cpp' '*.h' 2>/dev/null || true)
if [ ${#sources[@]} -gt 0 ]; then
    clang-format --dry-run -Werror "${sources[@]}"
fi

# The engine and model again under ThreadSanitizer: the runner, the queue's
# worker and the main-thread hand-over must be free of data races.  (GCC's
# maybe-uninitialized warning gives false alarms in sanitizer builds.)
cmake -S . -B build-tsan -G Ninja -DLOOMIA_WERROR=ON -DLOOMIA_BUILD_QT=OFF -DLOOMIA_BUILD_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="-fsanitize=thread -O1 -Wno-maybe-uninitialized" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build build-tsan -j "$jobs" --target engine_tests model_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" build-tsan/tests/engine_tests --gtest_brief=1
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" build-tsan/tests/model_tests --gtest_brief=1

# The fuzz targets (clang, libFuzzer, AddressSanitizer and UBSan) are built
# and each runs once over its seeds and the inputs that once failed, so they
# keep building and nothing known crashes; `fuzz/run.sh SECONDS` fuzzes.
FUZZ_JOBS=$jobs fuzz/run.sh 0 >build/fuzz.log 2>&1 || {
    cat build/fuzz.log
    exit 1
}

cd build
ctest --output-on-failure -j "$jobs" --timeout 600
