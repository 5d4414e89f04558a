#!/usr/bin/env bash
# The browser tests: builds the release site and the test site (with the
# read-only state view), installs the npm packages from the lock file
# (playwright-core, puppeteer-core for Firefox over WebDriver BiDi,
# Lighthouse), and runs the tests in headless Chromium and Firefox ESR.
# tools/test.sh runs this.
set -euo pipefail
cd "$(dirname "$0")/../.."
source tools/deps.sh
need_packages "${WEB_PACKAGES[@]}" "${WEB_TEST_PACKAGES[@]}"
command -v npm >/dev/null || need_packages npm
bash tools/web.sh
bash tools/web.sh --test
# The npm package exactly as locked, installed again only when the lock changed.
if ! cmp -s tests/web/package-lock.json tests/web/node_modules/.twofold-lock 2>/dev/null; then
    echo "twofold: installing the test packages from tests/web/package-lock.json"
    (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
    cp tests/web/package-lock.json tests/web/node_modules/.twofold-lock
fi
echo "twofold: the web build's number texts against the desktop's"
out=$(node build-web/test/twofold-web-charconv-test.js 2>&1) || true
echo "$out"
[[ $out == *"charconv: 0 failed"* ]] || { echo "twofold: the web build writes or reads numbers unlike the desktop" >&2; exit 1; }
echo "twofold: browser tests in headless Chromium and Firefox ESR"
cd tests/web
node --test --test-reporter=spec --test-concurrency=1 ./*.test.js
