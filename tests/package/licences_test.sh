#!/usr/bin/env bash
# The licence check on an installed build (cmake --install into a temporary
# prefix): it passes on the build as it is, and fails, naming the licence or
# the file, when the metadata leaves a licence out, when the copyright file
# lacks a licence's text, and when a file nobody traced is shipped.
#
#   tests/package/licences_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
check=("$src/tests/package/licences.py" package)
cmake --install "$build" --prefix "$work/good" >/dev/null
/usr/bin/python3 "${check[@]}" "$work/good" "$src"

expect_failure() {  # WHAT TREE TEXT-IN-THE-MESSAGE
  local out
  if out=$(/usr/bin/python3 "${check[@]}" "$2" "$src" 2>&1); then
    echo "licences_test.sh: the check passed with $1" >&2; exit 1
  fi
  grep -qF "$3" <<<"$out" || { echo "licences_test.sh: with $1 the check said: $out" >&2; exit 1; }
  echo "licences_test.sh: refused, as it must, $1"
}
cp -a "$work/good" "$work/metainfo"
sed -i 's|<project_license>MIT AND CC0-1.0 AND Bitstream-Vera</project_license>|<project_license>MIT AND CC0-1.0</project_license>|' \
  "$work/metainfo/share/metainfo/dev.twofold.Twofold.metainfo.xml"
expect_failure "metadata without Bitstream-Vera" "$work/metainfo" "Bitstream-Vera"

cp -a "$work/good" "$work/copyright"
/usr/bin/python3 - "$work/copyright/share/doc/twofold/copyright" <<'PY'
import re, sys
p = sys.argv[1]
s = open(p).read()
s = re.sub(r"\nLicense: Bitstream-Vera\n( .*\n)*", "\n", s)
open(p, "w").write(s)
PY
expect_failure "a copyright file without the Bitstream Vera text" "$work/copyright" "has no text of that licence"

cp -a "$work/good" "$work/stray"
mkdir -p "$work/stray/share/twofold-extra" && echo x > "$work/stray/share/twofold-extra/notes.txt"
expect_failure "a file of unknown origin" "$work/stray" "share/twofold-extra/notes.txt: shipped, but nothing says"
