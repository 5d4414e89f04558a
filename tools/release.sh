#!/usr/bin/env bash
# Cuts a release: the commit it makes is the release, and every later commit
# is a snapshot after it (cmake/version.cmake reads that from the tree).
#
#   tools/release.sh VERSION "WHAT CHANGED" [--tag]
#
# In a clean checkout, at its top: writes VERSION into project() of
# CMakeLists.txt, puts an entry for it on top of debian/changelog (to
# unstable, dated now, in UTC) and a <release> on top of the AppStream
# metadata's (same day, WHAT CHANGED as its text), checks that the three
# agree (tests/package/versions.sh), and commits them as "Release VERSION"
# with the entry's own time as the commit's, so that the tree of that
# commit, from git or from `git archive`, says it is the release. With --tag
# it also tags the commit vVERSION (a tag is a name for it, not what makes
# it the release). Nothing is pushed. TWOFOLD_RELEASE_DATE (anything
# `date -d` reads) sets another time, for tests.
set -euo pipefail
cd "$(dirname "$0")/.."
fail() { echo "tools/release.sh: $*" >&2; exit 1; }

[[ $# -ge 2 ]] || fail "usage: tools/release.sh VERSION \"WHAT CHANGED\" [--tag]"
version=$1
text=$2
tag=
case ${3:-} in
  "") ;;
  --tag) tag=1 ;;
  *) fail "unknown option: $3" ;;
esac
# project() takes up to four numbers; the Debian version is the same text.
[[ $version =~ ^[0-9]+(\.[0-9]+){0,3}$ ]] || fail "'$version' is no release number (like 1.1.0)"
[[ -n ${text//[[:space:]]/} ]] || fail "say what changed"

top=$(git rev-parse --show-toplevel 2>/dev/null) || fail "not a git checkout"
[[ $(realpath "$top") == "$(realpath "$PWD")" ]] || fail "$PWD is not the top of its git checkout ($top)"
git diff --quiet HEAD -- || fail "the checkout has uncommitted changes: a release is one committed tree"

current=$(sed -n 's/^project(twofold VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[[ -n $current ]] || fail "no version in the project() of CMakeLists.txt"
if command -v dpkg >/dev/null; then
  dpkg --compare-versions "$version" gt "$current" || fail "$version is not above the last release, $current"
else
  [[ $(printf '%s\n%s\n' "$current" "$version" | sort -V | tail -n 1) == "$version" && $version != "$current" ]] ||
    fail "$version is not above the last release, $current"
fi

epoch=$(date -u -d "${TWOFOLD_RELEASE_DATE:-now}" +%s) || fail "TWOFOLD_RELEASE_DATE does not read as a date"
stamp=$(LC_ALL=C date -u -d "@$epoch" '+%a, %d %b %Y %H:%M:%S +0000')
day=$(date -u -d "@$epoch" +%F)
maintainer=$(sed -n 's/^Maintainer: //p' debian/control)
[[ -n $maintainer ]] || fail "debian/control names no Maintainer"

sed -i "s/^project(twofold VERSION [0-9.]* /project(twofold VERSION $version /" CMakeLists.txt
{
  printf 'twofold (%s) unstable; urgency=medium\n\n' "$version"
  printf '%s\n' "$text" | fold -s -w 72 | sed -e 's/ *$//' -e '1s/^/  * /' -e '2,$s/^/    /'
  printf '\n -- %s  %s\n\n' "$maintainer" "$stamp"
  cat debian/changelog
} > debian/changelog.new
mv debian/changelog.new debian/changelog
metainfo=packaging/dev.twofold.Twofold.metainfo.xml.in
escaped=$(printf '%s' "$text" | sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' | tr '\n' ' ' | sed 's/ *$//')
python3 - "$metainfo" "$version" "$day" "$escaped" <<'EOF'
import sys
path, version, day, text = sys.argv[1:]
s = open(path, encoding="utf-8").read()
mark = "    @SNAPSHOT_RELEASE@<release "
if s.count(mark) != 1:
    sys.exit("tools/release.sh: %s holds no '@SNAPSHOT_RELEASE@<release' line" % path)
entry = ('    @SNAPSHOT_RELEASE@<release version="%s" date="%s">\n      <description>\n'
         '        <p>%s</p>\n      </description>\n    </release>\n    <release ' % (version, day, text))
open(path, "w", encoding="utf-8").write(s.replace(mark, entry))
EOF

bash tests/package/versions.sh . "$version"
GIT_AUTHOR_DATE="@$epoch +0000" GIT_COMMITTER_DATE="@$epoch +0000" \
  git commit -q -m "Release $version" -m "$text" -- CMakeLists.txt debian/changelog "$metainfo"
check=$(mktemp)
cmake -DRELEASE="$version" -DSOURCE_DIR="$PWD" -DGIT="$(command -v git)" -DFORMAT=text \
  -DOUTPUT="$check" -P cmake/version.cmake
said=$(head -n 1 "$check")
rm -f "$check"
[[ $said == "$version" ]] || fail "the commit made says it is $said, not the release $version"
if [[ -n $tag ]]; then
  git tag -a "v$version" -m "Twofold $version"
fi
echo "tools/release.sh: $(git rev-parse --short=12 HEAD) is the release $version${tag:+ (tag v$version)};" \
     "every later commit is a snapshot after it. Nothing is pushed."
