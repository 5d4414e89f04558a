#!/usr/bin/env bash
# The second game in a browser: built in the web test tree (tools/web.sh
# --test configures it; tests/web/run.sh has run), laid out with the page of
# the web backend and the lamp's own assets, and played in headless Chromium
# by web.test.js. tools/test.sh runs this after the browser tests.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${TWOFOLD_WEB_OUT:-build-web}/test
[ -f "$build/build.ninja" ] || { echo "lamp: no web test build in $build (run: bash tools/web.sh --test)" >&2; exit 1; }
export NODE_PATH=/usr/share/nodejs  # Debian's Emscripten finds its node modules only so
ninja -C "$build" lamp-web lamp-web-texts
site=$build/lamp-site
rm -rf "$site"
mkdir -p "$site/assets/sprites" "$site/fonts"
cp "$build/lamp/twofold.js" "$build/lamp/twofold.wasm" platform/web/page/twofold-replay.js "$site/"
# The page in the lamp's words, from its description, as tools/web.sh does for Twofold.
node "$build/lamp/twofold-texts.js" > "$build/lamp/page-texts.json"
python3 tools/web_page.py "$build/lamp/page-texts.json" platform/web/page "$build/lamp/page"
cp "$build/lamp/page/manifest.webmanifest" "$site/"
cp tests/second_game/assets/*.manifest "$site/assets/"
cp tests/second_game/assets/sprites/*.svg "$site/assets/sprites/"
# The font the manifest's pattern names, whole, as WOFF2.
python3 - "$site" "$build/lamp/page" <<'PY'
import pathlib, subprocess, sys
site = pathlib.Path(sys.argv[1])
web = []
for line in (site / "assets/fonts.manifest").read_text().splitlines():
    w = line.split(None, 2)
    if not w or w[0].startswith("#"):
        continue
    file = subprocess.run(["fc-match", "-f", "%{file}", w[2]], capture_output=True, text=True, check=True).stdout
    out = pathlib.Path(file).stem + ".woff2"
    subprocess.run(["/usr/bin/python3", "-m", "fontTools.subset", file, "--text=0123456789", "--flavor=woff2",
                    "--output-file=" + str(site / "fonts" / out)], check=True)
    web.append(f"{w[0]} {out}\n")
(site / "assets/fonts.web").write_text("".join(web))
page = pathlib.Path(sys.argv[2])
index = (page / "index.html").read_text().replace("<!--@EARLY@-->", "").replace("@VERSION@", "test")
(site / "index.html").write_text(index)
(site / "twofold-page.js").write_text((page / "twofold-page.js").read_text())
PY
TWOFOLD_LAMP_SITE=$site node tests/second_game/web.test.js
