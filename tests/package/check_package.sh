#!/usr/bin/env bash
# Checks the Debian package as a player and a distribution would meet it,
# without installing it: unpacks it into a temporary root, checks its files
# (Debian's games layout) and that its version is the one the game, its
# change log, manual page and metadata give, that every file's licence is
# named (tests/package/licences.py), validates its desktop entry and
# metadata, runs lintian on it (and on the source package and the other
# packages when the .changes file lies beside it: no error or warning), and
# runs the unpacked game under a virtual X server from a folder outside the
# checkout with a fresh HOME: its window's class and icon, the start screen,
# then the menu (the game's ground colour, no message on stderr), then four
# taps (music, board size, "4*4", home) after which the three settings files
# lie in HOME's XDG data folder.
#
#   tests/package/check_package.sh PACKAGE.deb
#
# Installs the tools it needs (tools/deps.sh: PACKAGE_CHECK_PACKAGES).
set -euo pipefail
deb=$(realpath "${1:?usage: check_package.sh PACKAGE.deb}")
here=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "check_package.sh: $*" >&2; exit 1; }
source "$here/tools/deps.sh"
need_packages "${PACKAGE_CHECK_PACKAGES[@]}"

source "$here/tools/xvfb.sh"   # sets $work, removed at exit, and xvfb_start
root="$work/root"
dpkg-deb -x "$deb" "$root"

echo "== package: files"
bin="$root/usr/games/twofold"
data="$root/usr/share/games/twofold"
id=dev.twofold.Twofold
for f in usr/games/twofold usr/share/games/twofold/sprites.manifest usr/share/games/twofold/fonts.manifest \
         usr/share/games/twofold/icon.svg usr/share/applications/$id.desktop usr/share/metainfo/$id.metainfo.xml \
         usr/share/icons/hicolor/scalable/apps/$id.svg usr/share/doc/twofold/copyright \
         usr/share/doc/twofold/changelog.gz usr/share/man/man6/twofold.6.gz; do
  [[ -s $root/$f ]] || fail "missing from the package: /$f"
done
for size in 16 24 32 48 64 128 256 512; do
  png="$root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
  [[ -s $png ]] || fail "missing icon: $png"
  [[ $(identify -format '%wx%h' "$png") == "${size}x${size}" ]] || fail "icon $png is not ${size}x${size}"
done
strays=$(cd "$root" && find . -type f ! -path './usr/games/*' ! -path './usr/share/games/twofold/*' \
         ! -path './usr/share/applications/*' ! -path './usr/share/metainfo/*' ! -path './usr/share/icons/hicolor/*' \
         ! -path './usr/share/man/man6/*' ! -path './usr/share/doc/twofold/*')
[[ -z $strays ]] || fail "files outside the games layout: $strays"
n_sprites=$(grep -cv '^#' "$data/sprites.manifest")
n_files=$(find "$data/sprites" -name '*.svg' | wc -l)
[[ $n_sprites -eq $n_files ]] || fail "$n_sprites sprites listed, $n_files SVG files installed"
version=$(dpkg-deb -f "$deb" Version)
echo "package: $(dpkg-deb -f "$deb" Package) $version, $(stat -c %s "$deb") bytes," \
     "installed size $(dpkg-deb -f "$deb" Installed-Size) KiB"
echo "package: depends on $(dpkg-deb -f "$deb" Depends)"
deps=$(dpkg-deb -f "$deb" Depends)
for lib in libsdl2-2.0-0 libsdl2-image-2.0-0 libsdl2-ttf-2.0-0 libsdl2-mixer-2.0-0 libfontconfig1 fonts-dejavu-core; do
  [[ $deps == *"$lib"* ]] || fail "the dependencies lack $lib"
done
if readelf -S "$bin" | grep -q '\.comment'; then fail "the executable keeps its .comment section"; fi

echo "== package: one version"
# The game, the change log, the manual page and the metadata carry the
# package's version; a snapshot's metadata names it as a development release
# above the release it follows, which it names too.
said=$(env -u DISPLAY -u WAYLAND_DISPLAY "$bin" --version | head -n 1)
[[ $said == "twofold $version" ]] || fail "twofold --version says '$said', the package is $version"
entry=$(zcat "$root/usr/share/doc/twofold/changelog.gz" | head -n 1)
[[ $entry == "twofold ($version) "* ]] || fail "the change log's top entry is not $version: $entry"
release=${version%%+git.*}
day=$(date -u -d "$(zcat "$root/usr/share/doc/twofold/changelog.gz" | sed -n 's/^ -- .*>  \(.*\)$/\1/p;T;q')" +%F)
zcat "$root/usr/share/man/man6/twofold.6.gz" | grep -qF ".TH TWOFOLD 6 $day \"Twofold $version\"" ||
  fail "the manual page does not name $version on its day: $(zcat "$root/usr/share/man/man6/twofold.6.gz" | head -n 1)"
metainfo="$root/usr/share/metainfo/$id.metainfo.xml"
if [[ $version == "$release" ]]; then
  grep -m1 '<release ' "$metainfo" | grep -qF "<release version=\"$version\"" || fail "the metadata's newest release is not $version"
else
  grep -m1 '<release ' "$metainfo" | grep -qF "<release version=\"$version\" " || fail "the metadata's newest release is not $version"
  grep -m1 '<release ' "$metainfo" | grep -qF 'type="development"' || fail "the metadata does not call $version a development release"
  grep -qF "<release version=\"$release\"" "$metainfo" || fail "the metadata names no release $release"
fi
grep -q 'twofold\.dev' "$metainfo" && fail "the metadata names an address nothing serves: $(grep 'twofold\.dev' "$metainfo")"
echo "package: $version everywhere (release $release)"

echo "== package: every file's licence named in the copyright file, the metadata and --version"
/usr/bin/python3 "$here/tests/package/licences.py" package "$root" "$here"

echo "== package: desktop-file-validate"
desktop-file-validate "$root/usr/share/applications/$id.desktop"
echo "== package: appstreamcli validate --no-net"
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml"
echo "== package: lintian --pedantic"
changes=$(ls "$(dirname "$deb")"/twofold_"$version"_*.changes 2>/dev/null | head -n 1 || true)
target=${changes:-$deb}
lintian_out=$(lintian --allow-root --pedantic --info "$target" 2>&1 || true)
[[ -z $lintian_out ]] && echo "lintian: nothing to report on $(basename "$target")" || echo "$lintian_out"
if grep -qE '^[EW]:' <<<"$lintian_out"; then fail "lintian reports errors or warnings"; fi

echo "== package: the unpacked game from outside the checkout"
W=320 H=568      # the canvas at half size: no letterbox bars
xvfb_start check_package.sh "${W}x${H}"
home="$work/home"
away="$work/elsewhere"
mkdir -p "$home" "$away"
cd "$away"
env -u XDG_DATA_HOME -u TWOFOLD_ASSETS -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY HOME="$home" \
  SDL_AUDIODRIVER=dummy TWOFOLD_WINDOW="${W}x${H}" "$bin" 2>"$work/stderr" &
game_pid=$!

# The window class is the one the desktop entry names (StartupWMClass).
window=
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --class '^dev\.twofold\.Twofold$' 2>/dev/null | head -n1) && [[ -n $window ]] && break
  kill -0 "$game_pid" 2>/dev/null || { cat "$work/stderr" >&2; fail "the game exited before showing a window"; }
  sleep 0.05
done
[[ -n $window ]] || fail "no window of class dev.twofold.Twofold appeared"
# The game's icon on its frame: 64 x 64 pixels, set just after the first frame.
for _ in $(seq 100); do
  icon=$(xprop -id "$window" -notype -f _NET_WM_ICON 32c _NET_WM_ICON)
  [[ $icon == "_NET_WM_ICON = 64, 64, "* ]] && break
  sleep 0.05
done
[[ $icon == "_NET_WM_ICON = 64, 64, "* ]] || fail "the window shows no icon: ${icon:0:80}"

shot() { import -window root "$work/$1.png"; }
# The share of the picture in the game's ground colour (#f2efe8), and the
# colour at a canvas point.
ground_share() { convert "$work/$1.png" -fill black +opaque '#f2efe8' -fill white -opaque '#f2efe8' \
                   -colorspace gray -format '%[fx:mean]' info:; }
colour_at() { convert "$work/$1.png" -format "%[hex:p{$(($2 * W / 640)),$(($3 * H / 1136))}]" info: | cut -c1-6; }
teal_at() {  # the menu's teal faces: green and blue well above red
  local c; c=$(colour_at "$@")
  (( 16#${c:2:2} > 16#${c:0:2} + 60 && 16#${c:4:2} > 16#${c:0:2} + 60 ))
}
tap() {
  xdotool mousemove $(($1 * W / 640)) $(($2 * H / 1136)) mousedown 1 sleep 0.05 mouseup 1
}
alive() { kill -0 "$game_pid" 2>/dev/null || { cat "$work/stderr" >&2; fail "the game exited $1"; }; }

sleep 0.4
shot start
alive "on the start screen"
awk -v s="$(ground_share start)" 'BEGIN { exit !(s > 0.5) }' || fail "the start screen is not on the ground colour"
teal_at start 200 400 && fail "the start screen shows the menu's first button already"

# The menu: the size button's teal face left of its caption, at (200, 400).
menu=
for _ in $(seq 40); do
  sleep 0.1
  shot menu
  if teal_at menu 200 400; then menu=1; break; fi
done
[[ -n $menu ]] || fail "the menu did not open (colour at the size button: $(colour_at menu 200 400))"
alive "on the menu"
awk -v s="$(ground_share menu)" 'BEGIN { exit !(s > 0.4) }' || fail "the menu is not on the ground colour"
[[ ! -s $work/stderr ]] || { cat "$work/stderr" >&2; fail "the game wrote to stderr"; }
sleep 0.6    # the menu's buttons have slid in

data="$home/.local/share/Twofold/twofold"
tap 120 1050; sleep 0.5        # the music button: music.ini
tap 320 400;  sleep 1.5        # the size panel
tap 320 700;  sleep 2.5        # "4*4": type.ini, then the board
tap 300 160;  sleep 1.0        # the board's home button (left of its x): the coins in top.ini
alive "after the taps"
for f in type.ini top.ini music.ini; do
  [[ -s $data/$f ]] || { ls -la "$data" >&2 || true; fail "no $f in $data after the taps"; }
done
grep -qx 'type=2' "$data/type.ini" || fail "type.ini does not hold the 4x4 board: $(cat "$data/type.ini")"
grep -qE '^bgm=[0-6]$' "$data/music.ini" || fail "music.ini holds no track: $(cat "$data/music.ini")"
grep -qE '^one=[0-9]+$' "$data/top.ini" || fail "top.ini holds no coins: $(cat "$data/top.ini")"
[[ -z $(ls -A "$away") ]] || fail "the game wrote into the folder it was started from: $(ls -A "$away")"
[[ ! -s $work/stderr ]] || { cat "$work/stderr" >&2; fail "the game wrote to stderr"; }

kill "$game_pid"
wait "$game_pid" && rc=0 || rc=$?
game_pid=
[[ $rc -eq 0 ]] || fail "the game did not end cleanly on a quit request (exit $rc)"
echo "== package: passed"
