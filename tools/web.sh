#!/usr/bin/env bash
# Builds the web game and lays out build-web/site/, a folder any static file
# server can serve (try: python3 -m http.server -d build-web/site 8000), then
# prints its size by kind. Installs missing Debian packages first.
#
#   bash tools/web.sh          build-web/site/
#   bash tools/web.sh --test   build-web/test-site/, with the read-only view of
#                              the game state and ?seed=N that the browser tests use
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source tools/deps.sh

kind=release
site=build-web/site
view=OFF
if [ "${1:-}" = "--test" ]; then
    kind=test
    site=build-web/test-site
    view=ON
elif [ $# -gt 0 ]; then
    echo "usage: tools/web.sh [--test]" >&2
    exit 2
fi

echo "twofold: checking the packages needed to build the web game"
need_packages "${BUILD_PACKAGES[@]}" "${WEB_PACKAGES[@]}"

# Debian's Emscripten finds its node modules only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs
build=build-web/$kind
echo "twofold: building the web game in $build/"
emcmake cmake --preset "web-$kind" >/dev/null
if [ "$view" = ON ]; then ninja -C "$build" twofold-web-game twofold-web-charconv-test; else ninja -C "$build" twofold-web-game; fi

echo "twofold: laying out $site/"
rm -rf "$site"
mkdir -p "$site/assets/sprites" "$site/assets/sounds" "$site/fonts" "$site/icons"
page=platform/web/page
cp "$page/index.html" "$page/manifest.webmanifest" "$page/twofold-page.js" "$site/"
cp "$build/twofold.js" "$build/twofold.wasm" "$site/"
cp assets/*.manifest "$site/assets/"
cp assets/sprites/*.svg "$site/assets/sprites/"
cp assets/sounds/*.ogg "$site/assets/sounds/"

# The same font files the desktop's fontconfig picks for the font manifest's
# patterns, and beside them the list of which name uses which file.
: > "$site/assets/fonts.web"
while read -r name size pattern; do
    case "$name" in ''|'#'*) continue ;; esac
    file=$(fc-match -f '%{file}' "$pattern")
    [ -f "$file" ] || { echo "twofold: no font file for '$pattern'" >&2; exit 1; }
    cp "$file" "$site/fonts/"
    echo "$name $(basename "$file")" >> "$site/assets/fonts.web"
done < assets/fonts.manifest

# Icons: the game's teal tile face with a 2 in the game's font, on the
# canvas's ground; the maskable one keeps the tile inside the safe circle.
tools=build-web/tools
mkdir -p "$tools"
if [ ! -x "$tools/svg2png" ] || [ tools/art/svg2png.c -nt "$tools/svg2png" ]; then
    # shellcheck disable=SC2046
    cc -O2 -o "$tools/svg2png" tools/art/svg2png.c $(pkg-config --cflags --libs sdl2 SDL2_image)
fi
font=$(fc-match -f '%{file}' 'DejaVu Sans:style=Bold')
"$tools/svg2png" 4 assets/sprites/spr_bg3.svg "$tools/tiles.png"
convert "$tools/tiles.png" -crop 480x480+0+0 +repage -background none -font "$font" -fill white \
    -pointsize 300 -gravity center -annotate +0+0 2 "$tools/tile.png"
icon() {  # SIZE TILE-SIZE OUT
    convert "$tools/tile.png" -resize "$2x$2" -background '#f2efe8' -gravity center -extent "$1x$1" "$3"
}
icon 512 400 "$site/icons/icon-512.png"
icon 192 150 "$site/icons/icon-192.png"
icon 180 140 "$site/icons/icon-180.png"
icon 512 300 "$site/icons/icon-maskable-512.png"

# The service worker caches every file; its version is a hash of them all.
files=$(cd "$site" && find . -type f ! -name sw.js | sed 's|^\./||' | LC_ALL=C sort)
version=$(cd "$site" && echo "$files" | xargs sha256sum | sha256sum | cut -c1-16)
list=$( (echo "./"; echo "$files") | python3 -c 'import json,sys; print(json.dumps([l.strip() for l in sys.stdin if l.strip()]))')
python3 - "$page/sw.js" "$site/sw.js" "$version" "$list" <<'EOF'
import sys
src, out, version, files = sys.argv[1:]
text = open(src).read().replace("@VERSION@", version).replace("@FILES@", files)
open(out, "w").write(text)
EOF

echo "twofold: $site/ by kind (bytes):"
size() { (cd "$site" && find . -type f \( "$@" \) -printf '%s\n' | awk '{s+=$1} END {printf "%d", s}'); }
printf '  %-8s %9s\n' page "$(size -name '*.html' -o -name '*.webmanifest' -o -name 'twofold-page.js' -o -name sw.js)" \
    script "$(size -name twofold.js)" wasm "$(size -name '*.wasm')" \
    images "$(size -name '*.svg' -o -name '*.png' -o -name '*.manifest')" \
    fonts "$(size -name '*.ttf' -o -name '*.otf' -o -name fonts.web)" sounds "$(size -name '*.ogg')" \
    total "$(size -name '*')"
echo "twofold: serve it with: python3 -m http.server -d $root/$site 8000"
