#!/usr/bin/env bash
# The release in project() is the one the change log's top entry, the manual
# page's header and the AppStream metadata's newest release name, on the same
# day: a release bumps all four, and a forgotten one fails here.
#
#   tests/package/versions.sh SOURCE_DIR RELEASE
set -euo pipefail
src=$1
release=$2
fail() { echo "versions.sh: $*" >&2; exit 1; }

top=$(head -n 1 "$src/debian/changelog")
[[ $top =~ ^twofold\ \(([^\)]*)\)\ [a-z-]+\;\ urgency=[a-z]+$ ]] || fail "debian/changelog: no entry on its first line: $top"
changelog=${BASH_REMATCH[1]}
trailer=$(sed -n 's/^ -- .*>  \(.*\)$/\1/p;T;q' "$src/debian/changelog")
changelog_day=$(date -u -d "$trailer" +%F) || fail "debian/changelog: the top entry's date does not read: $trailer"

th=$(grep -m1 '^\.TH ' "$src/packaging/twofold.6")
[[ $th =~ ^\.TH\ TWOFOLD\ 6\ ([0-9-]+)\ \"Twofold\ ([^\"]*)\" ]] || fail "packaging/twofold.6: no version in $th"
man_day=${BASH_REMATCH[1]} man=${BASH_REMATCH[2]}

rel=$(grep -m1 '<release ' "$src/packaging/dev.twofold.Twofold.metainfo.xml")
[[ $rel =~ version=\"([^\"]*)\"\ date=\"([0-9-]*)\" ]] || fail "metainfo: no release version and date in $rel"
metainfo=${BASH_REMATCH[1]} metainfo_day=${BASH_REMATCH[2]}

echo "project() $release; debian/changelog $changelog ($changelog_day); manual page $man ($man_day);" \
     "metainfo $metainfo ($metainfo_day)"
for v in "$changelog" "$man" "$metainfo"; do
  [[ $v == "$release" ]] || fail "the versions differ: project() says $release, another file $v"
done
[[ $man_day == "$changelog_day" && $metainfo_day == "$changelog_day" ]] ||
  fail "the release dates differ: debian/changelog $changelog_day, manual page $man_day, metainfo $metainfo_day"
