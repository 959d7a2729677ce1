#!/usr/bin/env bash
# Builds Loomia and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
cmake -S . -B build -G Ninja
cmake --build build -j "$(nproc)"

if [ -x build/app/loomia ]; then
    exec build/app/loomia "$@"
fi
echo "The Loomia application is not built yet: the engine, its tools and devtools/enginectl"
echo "(build/devtools/enginectl) were built. Try: build/devtools/enginectl --help"
