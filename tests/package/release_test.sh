#!/usr/bin/env bash
# The release is a property of the tree: in a scratch repository holding
# this tree's files, a commit after the tree's release is a snapshot;
# tools/release.sh makes the commit that is the next release, from git and
# from a `git archive` tarball of it; the commit after it is a snapshot
# again, from git and from its tarball, with a 12-digit hash whatever git's
# settings; debian/rules refuses to build that tarball under the release's
# number; release.sh refuses what is no release; and tools/package.sh
# refuses a tree whose checkout top is another repository's.
#
#   tests/package/release_test.sh SOURCE_DIR
set -euo pipefail
src=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "release_test.sh: $*" >&2; exit 1; }
repo="$work/repo"
mkdir -p "$repo"
(cd "$src" && git ls-files -z | tar --null --files-from=- --ignore-failed-read -cf -) | tar -xf - -C "$repo"
cd "$repo"
export GIT_CONFIG_NOSYSTEM=1 HOME="$work/home" TZ=UTC
mkdir -p "$HOME"
git init -q
git config user.name "Release test" && git config user.email "release@test.invalid"
# Short hashes as short as git allows: the version's hash keeps 12 digits.
git config core.abbrev 4
commit_at() {  # EPOCH MESSAGE
  GIT_AUTHOR_DATE="@$1 +0000" GIT_COMMITTER_DATE="@$1 +0000" git commit -q --allow-empty -m "$2"
}
release=$(sed -n 's/^project(twofold VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
entry_epoch=$(date -u -d "$(sed -n 's/^ -- .*>  \(.*\)$/\1/p;T;q' debian/changelog)" +%s)
tree_is() {  # DIR -> "VERSION KIND"
  local out="$work/version.txt"
  cmake -DRELEASE="$(sed -n 's/^project(twofold VERSION \([0-9.]*\) .*/\1/p' "$1/CMakeLists.txt")" \
        -DSOURCE_DIR="$1" -DGIT="$(command -v git)" -DFORMAT=text -DOUTPUT="$out" -P "$1/cmake/version.cmake"
  sed -n '1p;3p' "$out" | tr '\n' ' ' | sed 's/ $//'
}
unpack() {  # COMMIT DIR: the commit's `git archive` tarball, unpacked
  mkdir -p "$2" && git archive --format=tar "$1" | tar -xf - -C "$2"
}
hash12() { git rev-parse "$1" | cut -c1-12; }
stamp() { date -u -d "@$(git log -1 --format=%ct "$1")" +%Y%m%d%H%M%S; }

git add -A
commit_at $((entry_epoch + 3600)) "a commit an hour after the release's entry"
want="$release+git.$(stamp HEAD).$(hash12 HEAD) snapshot"
[[ $(tree_is "$repo") == "$want" ]] || fail "after the release, git says '$(tree_is "$repo")', not '$want'"
unpack HEAD "$work/snapshot-1"
[[ $(tree_is "$work/snapshot-1") == "$want" ]] || fail "its tarball says '$(tree_is "$work/snapshot-1")', not '$want'"

# release.sh refuses what is no release.
refuses() {  # WHAT COMMAND...
  local what=$1; shift
  if "$@" >"$work/refused.log" 2>&1; then fail "release.sh took $what"; fi
}
refuses "a version below the release" bash tools/release.sh 0.9 "Older."
refuses "the same version" bash tools/release.sh "$release" "Again."
refuses "a version that is no number" bash tools/release.sh "1.2.0\"x" "Quoted."
refuses "an empty text" bash tools/release.sh 9.0.0 " "
echo "stray" >> README.md
refuses "uncommitted changes" bash tools/release.sh 9.0.0 "Dirty."
git checkout -q README.md

next=9.1.0
release_epoch=$((entry_epoch + 7200))
TWOFOLD_RELEASE_DATE="@$release_epoch" bash tools/release.sh "$next" "The next release: <everything> & more." >/dev/null
[[ $(git log -1 --format=%s) == "Release $next" ]] || fail "release.sh made no commit 'Release $next'"
[[ -z $(git tag) ]] || fail "release.sh tagged without --tag: $(git tag)"
[[ -z $(git status --porcelain) ]] || fail "release.sh left changes: $(git status --porcelain)"
[[ $(tree_is "$repo") == "$next release" ]] || fail "the release commit says '$(tree_is "$repo")', not '$next release'"
head -n 1 debian/changelog | grep -qx "twofold ($next) unstable; urgency=medium" || fail "changelog: $(head -n 1 debian/changelog)"
grep -qF "<release version=\"$next\" date=\"$(date -u -d "@$release_epoch" +%F)\">" packaging/dev.twofold.Twofold.metainfo.xml.in ||
  fail "the metadata has no release $next"
grep -qF "<p>The next release: &lt;everything&gt; &amp; more.</p>" packaging/dev.twofold.Twofold.metainfo.xml.in ||
  fail "the metadata's release text is not escaped"
bash tests/package/versions.sh "$repo" "$next" >/dev/null
unpack HEAD "$work/release"
[[ $(tree_is "$work/release") == "$next release" ]] || fail "the release's tarball says '$(tree_is "$work/release")'"

commit_at $((release_epoch + 1)) "a commit a second after the release"
want="$next+git.$(stamp HEAD).$(hash12 HEAD) snapshot"
[[ $(tree_is "$repo") == "$want" ]] || fail "after release.sh, git says '$(tree_is "$repo")', not '$want'"
unpack HEAD "$work/snapshot-2"
[[ $(tree_is "$work/snapshot-2") == "$want" ]] || fail "its tarball says '$(tree_is "$work/snapshot-2")', not '$want'"
# A tree with neither git nor a filled archive file is what its change log says.
cp -r "$work/snapshot-2" "$work/plain" && git show HEAD:cmake/archive-commit.txt > "$work/plain/cmake/archive-commit.txt"
[[ $(tree_is "$work/plain") == "$next release" ]] || fail "a plain copy says '$(tree_is "$work/plain")'"

# debian/rules will not build the snapshot's tarball as the release.
if command -v dpkg-parsechangelog >/dev/null; then
  if (cd "$work/snapshot-2" && debian/rules override_dh_auto_configure) >"$work/rules.log" 2>&1; then
    fail "debian/rules configured a snapshot under the release's number"
  fi
  grep -qF "this tree is ${want% snapshot}, debian/changelog says $next" "$work/rules.log" ||
    fail "debian/rules said: $(cat "$work/rules.log")"
else
  echo "release_test.sh: no dpkg-parsechangelog (dpkg-dev): debian/rules not tried"
fi

# --tag names the release; tools/package.sh refuses a tree inside another repository.
commit_at $((release_epoch + 10)) "another"
TWOFOLD_RELEASE_DATE="@$((release_epoch + 20))" bash tools/release.sh 9.2 "Tagged." --tag >/dev/null
[[ $(git tag --points-at HEAD) == v9.2 ]] || fail "release.sh --tag made no tag v9.2: $(git tag)"
[[ $(tree_is "$repo") == "9.2 release" ]] || fail "the tagged release says '$(tree_is "$repo")'"
mv "$work/snapshot-2" "$repo/inner"
if (cd "$repo/inner" && bash tools/package.sh "$work/out") >"$work/package.log" 2>&1; then
  fail "tools/package.sh built a tree inside another repository"
fi
grep -qF "is not the top of its git checkout" "$work/package.log" || fail "tools/package.sh said: $(cat "$work/package.log")"
[[ ! -e $work/out ]] || fail "tools/package.sh wrote $work/out before refusing"
echo "release_test.sh: snapshot, release (from git and from tarballs), refusals: as they must be"
