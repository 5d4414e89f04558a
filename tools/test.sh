#!/usr/bin/env bash
# Builds Twofold with its tests and benchmarks and runs every test.
# Installs missing Debian packages first. TWOFOLD_WERROR=ON turns warnings
# into errors (CI does this).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/deps.sh
echo "twofold: checking the packages needed to build and test"
need_packages "${BUILD_PACKAGES[@]}" "${GAME_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
echo "twofold: building the game, the simulator, the tests and the benchmarks in build/"
cmake --preset default >/dev/null
ninja -C build
echo "twofold: running every test"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
ctest --test-dir build --output-on-failure -j "$(nproc)"
# The web game in headless Chromium (installs Emscripten, Chromium and the
# npm package it needs). TWOFOLD_WEB_TESTS=0 leaves it out.
if [ "${TWOFOLD_WEB_TESTS:-1}" != 0 ]; then
    echo "twofold: the web game: building the site and running the browser tests"
    bash tests/web/run.sh
    echo "twofold: the second game (tests/second_game) in the browser"
    bash tests/second_game/web.sh
fi
