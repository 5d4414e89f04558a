#!/usr/bin/env bash
# The tree names one release: project() in CMakeLists.txt, the top entry of
# debian/changelog (given to a distribution, not UNRELEASED) and the newest
# release of the AppStream metadata give the same version, and the change
# log and the metadata the same day. tools/release.sh changes all three at
# once; a commit after that release is a snapshot of it (cmake/version.cmake
# works that out), and the files stay as the release left them.
#
#   tests/package/versions.sh SOURCE_DIR RELEASE
set -euo pipefail
src=$1
release=$2
fail() { echo "versions.sh: $*" >&2; exit 1; }

top=$(head -n 1 "$src/debian/changelog")
[[ $top =~ ^twofold\ \(([^\)]*)\)\ ([A-Za-z0-9-]+)\;\ urgency=[a-z]+$ ]] || fail "debian/changelog: no entry on its first line: $top"
changelog=${BASH_REMATCH[1]} distribution=${BASH_REMATCH[2]}
[[ $distribution != UNRELEASED ]] ||
  fail "debian/changelog: the top entry is UNRELEASED; the tree keeps its last release's entry (tools/release.sh cuts the next)"
trailer=$(sed -n 's/^ -- .*>  \(.*\)$/\1/p;T;q' "$src/debian/changelog")
changelog_day=$(date -u -d "$trailer" +%F) || fail "debian/changelog: the top entry's date does not read: $trailer"

rel=$(grep -m1 '<release ' "$src/packaging/dev.twofold.Twofold.metainfo.xml.in")
[[ $rel =~ version=\"([^\"]*)\"\ date=\"([0-9-]*)\" ]] || fail "metainfo: no release version and date in $rel"
metainfo=${BASH_REMATCH[1]} metainfo_day=${BASH_REMATCH[2]}
grep -q '^    @SNAPSHOT_RELEASE@<release ' "$src/packaging/dev.twofold.Twofold.metainfo.xml.in" ||
  fail "metainfo: no @SNAPSHOT_RELEASE@ before the newest release (a snapshot's build names itself there)"

echo "project() $release; debian/changelog $changelog ($distribution, $changelog_day); metainfo $metainfo ($metainfo_day)"
for v in "$changelog" "$metainfo"; do
  [[ $v == "$release" ]] || fail "the versions differ: project() says $release, another file $v"
done
[[ $metainfo_day == "$changelog_day" ]] ||
  fail "the release dates differ: debian/changelog $changelog_day, metainfo $metainfo_day"
