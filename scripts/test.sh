#!/usr/bin/env bash
# Installs the packages of the game and its tests, checks the formatting, builds with
# warnings as errors, and runs every test.
# Usage: scripts/test.sh [--sanitize | --threads]   (--sanitize builds under ASan and UBSan
# with the plain versions of the SSE2 code, which no other build compiles; --threads builds
# under ThreadSanitizer and runs only the tests that drive the worker threads, those
# labelled "threads")
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --tests
# A mis-formatted tree fails before the long build.
bash scripts/check_format.sh
build=build
extra=(-DGE_STRICT_WARNINGS=ON -DGE_BUILD_TESTS=ON -DGE_BUILD_BENCH=ON)
only=()
if [ "${1:-}" = "--sanitize" ]; then
  build=build-sanitize
  extra=(-DGE_STRICT_WARNINGS=ON -DGE_SANITIZE=ON -DGE_SIMD=OFF -DCMAKE_BUILD_TYPE=Debug -DGE_BUILD_TESTS=ON -DGE_BUILD_BENCH=OFF)
elif [ "${1:-}" = "--threads" ]; then
  build=build-threads
  extra=(-DGE_STRICT_WARNINGS=ON -DGE_SANITIZE_THREADS=ON -DGE_BUILD_TESTS=ON -DGE_BUILD_BENCH=OFF)
  only=(-L threads)
fi
cmake -S . -B "$build" -G Ninja "${extra[@]}"
cmake --build "$build" -j "$(nproc)"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "${only[@]}"
