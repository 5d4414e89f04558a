#!/usr/bin/env bash
# Runs the package's autopkgtest (debian/tests/control) against the built
# packages, with autopkgtest's null runner: this machine is the testbed, so
# the package and the tests' dependencies are installed here (as root, or
# through sudo). The game is removed again afterwards unless it was
# installed before.
#
#   tests/package/autopkgtest.sh OUT     (OUT holds the .dsc and the .deb, as tools/package.sh leaves them)
set -euo pipefail
out=$(realpath "${1:?usage: autopkgtest.sh OUT}")
here=$(cd "$(dirname "$0")/../.." && pwd)
source "$here/tools/deps.sh"
need_packages autopkgtest
dsc=$(ls "$out"/twofold_*.dsc | head -n 1)
deb=$(ls "$out"/twofold_*_"$(dpkg --print-architecture)".deb | head -n 1)
[[ -f $dsc && -f $deb ]] || { echo "autopkgtest.sh: no .dsc and .deb in $out" >&2; exit 1; }
sudo=""
[[ $(id -u) -eq 0 ]] || sudo=sudo
was_installed=
dpkg-query -W -f='${Status}' twofold 2>/dev/null | grep -q "install ok installed" && was_installed=1
rc=0
rm -rf "$out/autopkgtest"
$sudo autopkgtest --output-dir "$out/autopkgtest" "$dsc" "$deb" -- null > "$out/autopkgtest.log" 2>&1 || rc=$?
cat "$out/autopkgtest/summary" 2>/dev/null || true
if [[ -z $was_installed ]]; then
    DEBIAN_FRONTEND=noninteractive $sudo apt-get remove -y -qq twofold >/dev/null 2>&1 || true
fi
# 0: every test passed; 2: some were skipped; anything else is a failure.
if [[ $rc -ne 0 ]]; then
    tail -n 40 "$out/autopkgtest.log" >&2
    echo "autopkgtest.sh: autopkgtest exited with $rc (the whole log is $out/autopkgtest.log)" >&2
    exit 1
fi
echo "autopkgtest.sh: every test of debian/tests/control passed on the installed $(basename "$deb")"
