#!/usr/bin/env bash
# Builds the Debian packages of the game from debian/ with dpkg-buildpackage:
#
#   tools/package.sh [OUT]      (default build-package/)
#
# gives OUT/twofold_VERSION_ARCH.deb, its -dbgsym package, the source package
# (.dsc, .tar.xz) and the .buildinfo and .changes files. The checkout's
# tracked files are copied to OUT/twofold-VERSION/ and built there (removed
# after a good build), so the checkout stays as it was. The copy's files get
# the modes git records (644, or 755 for executables; folders 755), so the
# checkout's umask does not reach the source package. VERSION is what the
# tree is (cmake/version.cmake): the release its change log names, or a
# snapshot after it, <release>+git.<commit time, UTC>.<12 digits of the
# hash>, for which the copy's debian/changelog gets an UNRELEASED entry on
# top, dated at the commit, so that it sorts above the release (apt upgrades
# to it) and two builds of one commit give the same files (dpkg-buildpackage
# takes SOURCE_DATE_EPOCH from that date). Installs the build dependencies
# that debian/control names when some are missing (apt-get build-dep).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/deps.sh
command -v git >/dev/null || need_packages git
top=$(git rev-parse --show-toplevel 2>/dev/null) || {
    echo "tools/package.sh: not a git checkout; build the tree with: dpkg-buildpackage -us -uc -b" >&2
    exit 1
}
# A tree inside another repository (an unpacked tarball, say) would copy
# that repository's files, or none.
[[ $(realpath "$top") == "$(realpath "$PWD")" ]] || {
    echo "tools/package.sh: $PWD is not the top of its git checkout (that is $top);" \
         "build this tree with: dpkg-buildpackage -us -uc -b" >&2
    exit 1
}
need_packages dpkg-dev cmake
out=$(realpath -m "${1:-build-package}")
release=$(sed -n 's/^project(twofold VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[[ -n $release ]] || { echo "tools/package.sh: no version in the project() of CMakeLists.txt" >&2; exit 1; }
cmake -DRELEASE="$release" -DSOURCE_DIR="$PWD" -DGIT="$(command -v git)" -DFORMAT=text \
    -DOUTPUT="$out/version.txt" -P cmake/version.cmake
{ read -r version; read -r day; read -r kind; read -r commit; } < "$out/version.txt"
git diff --quiet HEAD -- || echo "tools/package.sh: building uncommitted changes as $version"

src="$out/twofold-$version"
rm -rf "$out"/twofold-*/ "$out"/twofold_*.deb "$out"/twofold-dbgsym_*.deb "$out"/twofold_*.dsc "$out"/twofold_*.tar.* \
    "$out"/twofold_*.buildinfo "$out"/twofold_*.changes
mkdir -p "$src"
git ls-files -z | tar --null --files-from=- --ignore-failed-read -cf - | tar -xf - -C "$src"
find "$src" -type d -exec chmod 755 {} +
find "$src" -type f -exec chmod 644 {} +
git ls-files -s -z | while IFS= read -r -d '' entry; do
    if [[ $entry == 100755\ * && -f "$src/${entry#*$'\t'}" ]]; then chmod 755 "$src/${entry#*$'\t'}"; fi
done
if [[ $kind == snapshot ]]; then
    maintainer=$(sed -n 's/^ -- \(.*>\)  .*/\1/p;T;q' debian/changelog)
    date=$(LC_ALL=C TZ=UTC git log -1 --date='format-local:%a, %d %b %Y %H:%M:%S +0000' --format=%cd HEAD)
    {
        printf 'twofold (%s) UNRELEASED; urgency=medium\n\n' "$version"
        printf '  * A build of commit %s, after the release %s.\n\n' "${commit:0:12}" "$release"
        printf ' -- %s  %s\n\n' "$maintainer" "$date"
        cat debian/changelog
    } > "$src/debian/changelog"
fi

cd "$src"
if ! dpkg-checkbuilddeps >/dev/null 2>&1; then
    echo "twofold: installing the build dependencies from debian/control"
    sudo=""
    [[ $(id -u) -eq 0 ]] || sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get build-dep -y -qq --no-install-recommends "$src"
fi
dpkg-buildpackage -us -uc > "$out/build.log" 2>&1 || { tail -n 40 "$out/build.log"; echo "(the tree is kept in $src)"; exit 1; }
# The copy of the sources goes once built: checks that read the checkout's
# files would find its stale copies otherwise.
cd "$out"
rm -rf "$src"
ls "$out"/twofold_*.deb
