#!/usr/bin/env bash
# Rasterises SVG files the way the desktop game does (tools/art/svg2png.c,
# SDL_image's own SVG loader), building that program first when it is
# missing or older than its source. The one place it is compiled:
#   tools/art/svg2png.sh SCALE IN.svg OUT.png [IN.svg OUT.png ...]
# It lands in build-tools/ of the checkout (TWOFOLD_TOOLS_DIR names another).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dir=${TWOFOLD_TOOLS_DIR:-$here/../../build-tools}
bin=$dir/svg2png
if [ ! -x "$bin" ] || [ "$here/svg2png.c" -nt "$bin" ]; then
    mkdir -p "$dir"
    tmp=$(mktemp "$dir/svg2png.XXXXXX")
    # shellcheck disable=SC2046
    cc -O2 -o "$tmp" "$here/svg2png.c" $(pkg-config --cflags --libs sdl2 SDL2_image)
    mv -f "$tmp" "$bin"  # whole, even with several builds at once
fi
exec "$bin" "$@"
