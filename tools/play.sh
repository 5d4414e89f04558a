#!/usr/bin/env bash
# Builds Twofold and starts it. Installs missing Debian packages first.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/deps.sh
echo "twofold: checking the packages needed to build and play"
need_packages "${BUILD_PACKAGES[@]}" "${GAME_PACKAGES[@]}"
echo "twofold: building the game in build/ (CMake + Ninja)"
cmake --preset default >/dev/null
ninja -C build twofold
echo "twofold: starting the game"
exec ./build/twofold "$@"
