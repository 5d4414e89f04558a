#!/usr/bin/env bash
# Builds the Debian package of the game: build-package/twofold_VERSION_ARCH.deb.
#
#   tools/package.sh [BUILD_DIR]      (default build-package/)
#
# A Release build of the game alone, hardened with Debian's build flags,
# installed under /usr with the executable in /usr/games where Debian keeps
# games (it finds its assets at ../share/twofold from there as from bin/),
# packed by `cpack -G DEB`, which computes the library dependencies with
# dpkg-shlibdeps. Installs the Debian packages it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/deps.sh
need_packages "${BUILD_PACKAGES[@]}" "${GAME_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"
out=${1:-build-package}
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTWOFOLD_TESTS=OFF -DTWOFOLD_BENCH=OFF \
    -DTWOFOLD_WERROR="${TWOFOLD_WERROR:-OFF}" -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_BINDIR=games \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
ninja -C "$out"
rm -f "$out"/*.deb
(cd "$out" && cpack -G DEB >/dev/null)
ls "$out"/*.deb
