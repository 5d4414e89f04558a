#!/usr/bin/env bash
# Runs the desktop game on a virtual X server and saves a PNG of the screen.
#
#   tools/screenshot.sh [WIDTHxHEIGHT] [SECONDS] [OUT.png]
#
# Defaults: 640x1136, 3 seconds, screenshot.png. The X screen is exactly the
# window's size, so the picture is the window. Environment:
#   TWOFOLD_BIN     the game (default: build/twofold beside this script's repo)
#   TWOFOLD_ASSETS  an asset folder other than the game's own
# Needs Xvfb and ImageMagick (import). Runs with no sound device.
set -euo pipefail

size=${1:-640x1136}
seconds=${2:-3}
out=${3:-screenshot.png}
here=$(cd "$(dirname "$0")/.." && pwd)
bin=${TWOFOLD_BIN:-$here/build/twofold}

[[ $size =~ ^[0-9]+x[0-9]+$ ]] || { echo "screenshot.sh: size must be WIDTHxHEIGHT, got '$size'" >&2; exit 2; }
[[ -x $bin ]] || { echo "screenshot.sh: no game at $bin (build it first)" >&2; exit 2; }
for tool in Xvfb import; do
  command -v "$tool" >/dev/null || { echo "screenshot.sh: $tool is not installed" >&2; exit 2; }
done

source "$here/tools/xvfb.sh"
xvfb_start screenshot.sh "$size"

# A throwaway home, so that the player's settings are neither read nor written.
HOME="$work" XDG_DATA_HOME="$work/data" SDL_AUDIODRIVER=dummy TWOFOLD_WINDOW="$size" "$bin" &
game_pid=$!
sleep "$seconds"
kill -0 "$game_pid" 2>/dev/null || { wait "$game_pid" || true; game_pid=; echo "screenshot.sh: the game exited early" >&2; exit 1; }
import -window root "$out"
echo "$out"
