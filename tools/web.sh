#!/usr/bin/env bash
# Builds the web game and lays out build-web/site/, a folder any static file
# server can serve (try: python3 -m http.server -d build-web/site 8000), then
# prints its size by kind. Installs missing Debian packages first.
#
#   bash tools/web.sh          build-web/site/
#   bash tools/web.sh --test   build-web/test-site/, with the read-only view of
#                              the game state and ?seed=N that the browser tests use
# TWOFOLD_WEB_OUT=DIR puts the build and the site under DIR in place of
# build-web/ (CI builds a second copy there and compares the two sites).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/deps.sh

kind=release
out=${TWOFOLD_WEB_OUT:-build-web}
site=$out/site
view=OFF
if [ "${1:-}" = "--test" ]; then
    kind=test
    site=$out/test-site
    view=ON
elif [ $# -gt 0 ]; then
    echo "usage: tools/web.sh [--test]" >&2
    exit 2
fi

echo "twofold: checking the packages needed to build the web game"
need_packages "${BUILD_PACKAGES[@]}" "${WEB_PACKAGES[@]}"

# Debian's Emscripten finds its node modules only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs
build=$out/$kind
echo "twofold: building the web game in $build/"
emcmake cmake --preset "web-$kind" -B "$build" >/dev/null
targets=(twofold-web-game twofold-web-game-texts twofold-vorbis)
if [ "$view" = ON ]; then targets+=(twofold-web-charconv-test); fi
ninja -C "$build" "${targets[@]}"

echo "twofold: laying out $site/"
rm -rf "$site"
mkdir -p "$site/assets/sprites" "$site/assets/sounds" "$site/fonts" "$site/icons"
# The page with the game's own words, from its description.
node "$build/twofold-texts.js" > "$build/page-texts.json"
page=$build/page
python3 tools/web_page.py "$build/page-texts.json" platform/web/page "$page"
cp "$page/manifest.webmanifest" "$site/"
cp "$build/twofold-vorbis.wasm" "$page/vorbis-worker.js" "$page/twofold-replay.js" "$site/"
# A second pass of Binaryen's size optimiser over the linked module (the
# link's own leaves about 600 gzipped bytes): the same code, fewer bytes.
wasm-opt -Oz --detect-features "$build/twofold.wasm" -o "$site/twofold.wasm"
# The scripts the first frame waits for go out minified (Debian's terser:
# local names shortened, dead code and comments gone; names the page and
# the module share stay as they are, being global or properties). The
# first frame waits for every byte of them.
# The module's script also gets its own top-level names shortened, but for
# those the page's scripts and the tests use (Module, FS, UTF8ToString).
minify() {  # IN OUT [TOP-LEVEL NAMES KEPT, comma-separated]
    node -e '
        const fs = require("fs");
        const kept = process.argv[3];
        const mangle = kept === undefined ? true : { toplevel: true, reserved: kept.split(",") };
        require("terser").minify(fs.readFileSync(process.argv[1], "utf8"), { ecma: 2020, compress: { passes: 2 }, mangle, format: { comments: false } })
            .then((r) => fs.writeFileSync(process.argv[2], r.code), (e) => { console.error(process.argv[1] + ": " + e); process.exit(1); });
    ' "$@"
}
minify "$build/twofold.js" "$site/twofold.js" Module,FS,UTF8ToString
minify "$page/twofold-page.js" "$build/twofold-page.min.js"
cp assets/*.manifest "$site/assets/"
cp assets/sprites/*.svg "$site/assets/sprites/"
cp assets/sounds/*.ogg "$site/assets/sounds/"
# The licences of everything on the site, the fonts' in full.
cp LICENSE "$site/LICENSE.txt"

# The same fonts the desktop's fontconfig picks for the font manifest's
# patterns, cut down to the characters the game draws (every character of
# the texts in the game's sources, and the digits), as WOFF2, which every
# engine reads; beside them the list of which name uses which file.
python3 - "$build/font-chars.txt" <<'EOF'
import pathlib, re, sys
text = set("0123456789")
for folder in ["app", "board", "board3", "board4", "challenge", "game", "menu", "music", "score", "ui"]:
    for f in sorted(pathlib.Path(folder).rglob("*.[ch]pp")):
        for lit in re.findall(r'"((?:[^"\\\n]|\\.)*)"', f.read_text()):
            text.update(c for c in re.sub(r"\\.", "", lit) if c.isprintable())
open(sys.argv[1], "w").write("".join(sorted(text)))
EOF
: > "$site/assets/fonts.web"
while read -r name size pattern; do
    case "$name" in ''|'#'*) continue ;; esac
    file=$(fc-match -f '%{file}' "$pattern")
    [ -f "$file" ] || { echo "twofold: no font file for '$pattern'" >&2; exit 1; }
    woff=$(basename "${file%.*}").woff2
    if [ ! -f "$site/fonts/$woff" ]; then
        # Every name ID kept: the copyright (0), trademark (7) and licence
        # (13, 14) notices the font's licence asks for in every copy.
        /usr/bin/python3 -m fontTools.subset "$file" --text-file="$build/font-chars.txt" --flavor=woff2 --drop-tables+=FFTM \
            --name-IDs='*' --output-file="$site/fonts/$woff"
    fi
    echo "$name $woff" >> "$site/assets/fonts.web"
done < assets/fonts.manifest

# Icons: the game's teal tile face with a 2 in the game's font, on the
# canvas's ground; the maskable one keeps the tile inside the safe circle.
# No time stamps in them, so that one tree always gives the same files.
tools=$out/tools
mkdir -p "$tools"
font=$(fc-match -f '%{file}' 'DejaVu Sans:style=Bold')
png=(-define png:exclude-chunks=date,time +set date:create +set date:modify)
bash tools/art/svg2png.sh 4 assets/sprites/spr_bg3.svg "$tools/tiles.png"
convert "$tools/tiles.png" -crop 480x480+0+0 +repage -background none -font "$font" -fill white \
    -pointsize 300 -gravity center -annotate +0+0 2 "${png[@]}" "$tools/tile.png"
icon() {  # SIZE TILE-SIZE OUT
    convert "$tools/tile.png" -resize "$2x$2" -background '#f2efe8' -gravity center -extent "$1x$1" "${png[@]}" "$3"
}
icon 512 400 "$site/icons/icon-512.png"
icon 192 150 "$site/icons/icon-192.png"
icon 180 140 "$site/icons/icon-180.png"
icon 512 300 "$site/icons/icon-maskable-512.png"

# The page asks for what the first frame draws from a script at the top of
# the page (fetches, not preload hints: WebKit fetched every preloaded file
# twice); the service worker learns every file's content hash. Both state the
# version, as the desktop game's --version prints it.
release=$(sed -n 's/^project(twofold VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
cmake -DRELEASE="$release" -DSOURCE_DIR="$PWD" -DGIT="$(command -v git || true)" -DFORMAT=text \
    -DOUTPUT="$build/version.txt" -P cmake/version.cmake
python3 - "$site" "$page" "$build/first-frame.txt" "$(cat "$build/version.txt")" "$build/twofold-page.min.js" <<'EOF'
import hashlib, html, json, pathlib, re, sys
site, page, report, version = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3]), sys.argv[4]
sprites = []
for line in (page / "first-sprites.txt").read_text().splitlines():
    w = line.split()
    if w and not w[0].startswith("#"):
        sprites.append(("assets/sprites/%s.svg" % w[0], w[1]))
fonts = sorted({"fonts/" + l.split()[1] for l in (site / "assets/fonts.web").read_text().splitlines() if l.split()})
manifests = ["assets/sprites.manifest", "assets/fonts.manifest", "assets/fonts.web"]
# Path, group and size, in the order asked for. "first": the first frame
# waits for it; "menu": asked for once the module is in (the menu's font and
# images); "next": after the first frame, before the rest.
early = [("twofold.wasm", "first"), ("twofold.js", "first")] + [(m, "first") for m in manifests]
early += [(p, "first") for p, g in sprites if g == "start"]
early += [(f, "menu") for f in fonts] + [(p, g) for p, g in sprites if g == "menu"]
early += [(p, g) for p, g in sprites if g == "next"]
listed = [[p, g, (site / p).stat().st_size] for p, g in early]
boot = (
    "<script>\n"
    "// Asked for before anything else; the page's script takes these fetches over.\n"
    "var twofoldEarly = { files: %s, fetches: {} };\n"
    "if (window.fetch) for (const [path, group] of twofoldEarly.files) {\n"
    "  if (group !== 'first') continue;\n"
    "  const f = fetch(path);\n"
    "  f.catch(() => {});\n"
    "  twofoldEarly.fetches[path] = f;\n"
    "}\n"
    "</script>" % json.dumps(listed, separators=(",", ":")))
# The page's script (minified above) is in the page: one round trip less
# before the game can start.
script = (pathlib.Path(sys.argv[5])).read_text()
assert "</script" not in script
index = (page / "index.html").read_text().replace("<!--@EARLY@-->", boot).replace("@VERSION@", html.escape(version))
index = index.replace('<script src="twofold-page.js"></script>', "<script>\n" + script + "\n</script>")
# The style sheet without its comments and indentation, as the script.
def tight(css):
    css = re.sub(r"/\*.*?\*/", "", css, flags=re.S)
    return "\n".join(l.strip() for l in css.splitlines() if l.strip())
index = re.sub(r"(<style>)(.*?)(</style>)", lambda m: m[1] + "\n" + tight(m[2]) + "\n" + m[3], index, flags=re.S)
(site / "index.html").write_text(index)
first = [("index.html", (site / "index.html").stat().st_size)] + [(p, n) for p, g, n in listed if g == "first"]
report.write_text("".join("%s %d\n" % f for f in first))
files = sorted(str(p.relative_to(site)) for p in site.rglob("*") if p.is_file() and p.name != "sw.js")
hashes = {f: hashlib.sha256((site / f).read_bytes()).hexdigest()[:16] for f in files}
sw = (page / "sw.js").read_text().replace("@FILES@", json.dumps(hashes, indent=0)).replace("@VERSION@", json.dumps(version))
(site / "sw.js").write_text(sw)
EOF

echo "twofold: $site/ by kind (bytes):"
size() { (cd "$site" && find . -type f \( "$@" \) -printf '%s\n' | awk '{s+=$1} END {printf "%d", s}'); }
printf '  %-8s %9s\n' page "$(size -name '*.html' -o -name '*.webmanifest' -o -name sw.js)" \
    script "$(size -name twofold.js -o -name vorbis-worker.js)" wasm "$(size -name '*.wasm')" \
    images "$(size -name '*.svg' -o -name '*.png' -o -name '*.manifest')" \
    fonts "$(size -name '*.woff2' -o -name fonts.web)" sounds "$(size -name '*.ogg')" \
    total "$(size -name '*')" | tee "$build/site-report.txt"
# What the first frame waits for: the page, the module, the manifests and the
# start screen's image (the font and the menu's images come after it).
first=$(awk '{s+=$2} END {print s}' "$build/first-frame.txt")
# Compressed as a server sends them (gzip -9, each file on its own).
zipped=$(cut -d' ' -f1 "$build/first-frame.txt" | while read -r f; do gzip -9c "$site/$f" | wc -c; done | awk '{s+=$1} END {print s+0}')
echo "  before the first frame: $first bytes ($zipped gzipped) in $(wc -l < "$build/first-frame.txt") files: $(cut -d' ' -f1 "$build/first-frame.txt" | paste -sd' ')" | tee -a "$build/site-report.txt"
echo "twofold: serve it with: python3 -m http.server -d $(cd "$site" && pwd) 8000"
