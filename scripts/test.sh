#!/usr/bin/env bash
# Builds the project twice (plain and with ASan+UBSan) and runs every test in both builds, then builds
# what builds for Windows and runs its tests under wine (scripts/test-windows.sh).
# Usage: scripts/test.sh [ctest arguments, e.g. -L core]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_WERROR=ON
cmake --build build -j "$jobs"
(cd build && ctest --output-on-failure -j "$jobs" "$@")

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=ON -DQV_BUILD_BENCH=OFF -DQV_WERROR=ON
cmake --build build-asan -j "$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j "$jobs" "$@")

bash scripts/test-windows.sh "$@"
