#!/usr/bin/env bash
# The desktop game's picture for the browser tests to compare with:
#   tests/web/desktop-shot.sh WxH SECONDS OUT.png SEED [SETTINGS_DIR]
# runs build/twofold (or $TWOFOLD_BIN) on a virtual X server of exactly the
# window's size, every seed from the clock being SEED, its settings folder a
# fresh copy of SETTINGS_DIR (empty without it), and saves the screen after
# SECONDS.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
[ $# -ge 4 ] || { echo "usage: desktop-shot.sh WxH SECONDS OUT.png SEED [SETTINGS_DIR]" >&2; exit 2; }
size=$1 seconds=$2 out=$3 seed=$4 settings=${5:-}
bin=${TWOFOLD_BIN:-$here/build/twofold}
[[ -x $bin ]] || { echo "desktop-shot.sh: no game at $bin (build it first)" >&2; exit 2; }

source "$here/tools/xvfb.sh"
xvfb_start desktop-shot.sh "$size"
mkdir -p "$work/data/Twofold/twofold"
[ -n "$settings" ] && cp "$settings"/*.ini "$work/data/Twofold/twofold/" 2>/dev/null || true
HOME="$work" XDG_DATA_HOME="$work/data" SDL_AUDIODRIVER=dummy TWOFOLD_WINDOW="$size" TWOFOLD_SEED="$seed" "$bin" &
game_pid=$!
sleep "$seconds"
kill -0 "$game_pid" 2>/dev/null || { wait "$game_pid" || true; game_pid=; echo "desktop-shot.sh: the game exited early" >&2; exit 1; }
import -window root "$out"
