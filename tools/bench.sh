#!/usr/bin/env bash
# The desktop benchmarks: builds a Release tree in build-bench/ and prints
# every figure of the game as a ratio to the bare SDL2 floor program
# (bench/floor.cpp) measured in the same run, then the web game's figures
# (from the sites tools/web.sh last built), the simulator's speed and the
# Google Benchmark frame costs. Takes about eleven minutes, five of them the
# web's (--only skips parts).
#
#   bash tools/bench.sh [--reps N] [--startup-reps N] [--minute SECONDS] [--no-cold] [--only PARTS]
#
# Run it on a quiet machine; it prints the load average with the figures.
# The cold start-up figure drops the page cache (needs root) unless --no-cold.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/deps.sh
need_packages "${BUILD_PACKAGES[@]}" "${GAME_PACKAGES[@]}" libbenchmark-dev xvfb xdotool python3
cmake --preset bench >/dev/null
ninja -C build-bench twofold twofold-floor twofold-sim twofold-bench twofold-frame-stats
exec /usr/bin/python3 tools/bench.py build-bench "$@"
