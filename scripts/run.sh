#!/usr/bin/env bash
# Builds Loomia (the program and its tools) and starts it; arguments are
# handed to the program: scripts/run.sh [--background] [FILE...]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
cmake -S . -B build -G Ninja
cmake --build build -j "$(nproc)"
exec build/app/loomia "$@"
