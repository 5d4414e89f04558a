#!/usr/bin/env bash
# The desktop game played by keys alone under a virtual X server (xdotool
# keys, no pointer): Tab and Enter open Classic's size panel and the 4x4
# board, the arrows play it, Backspace takes the move back, Escape goes home;
# then the 3x3 board, the music button (Shift+Tab) and a challenge level.
# What each step did is read from the settings files the game writes and from
# the window's pixels: the focus ring shows only after the first Tab.
#
#   keys.sh GAME ASSETS      exits 77 (skipped) without Xvfb, xdotool or ImageMagick
set -euo pipefail
game=$1
assets=$2
for tool in Xvfb xdotool import convert compare; do
  command -v "$tool" >/dev/null || { echo "keys.sh: SKIPPED: needs $tool"; exit 77; }
done
# shellcheck source=../../../tools/xvfb.sh
source "$(dirname "$0")/../../../tools/xvfb.sh"
fail() { echo "keys.sh: $*" >&2; [[ -s $work/game.log ]] && cat "$work/game.log" >&2; exit 1; }

W=320 H=568  # the canvas at half size
xvfb_start keys.sh "${W}x${H}"
home=$work/home
data=$home/data/Twofold/twofold
mkdir -p "$home"
HOME=$home XDG_DATA_HOME=$home/data SDL_AUDIODRIVER=dummy TWOFOLD_ASSETS=$assets TWOFOLD_WINDOW=${W}x${H} \
  "$game" 2>"$work/game.log" &
game_pid=$!
window=
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --name '^Twofold$' 2>/dev/null | head -n1) && [[ -n $window ]] && break
  kill -0 "$game_pid" 2>/dev/null || fail "the game exited before showing a window"
  sleep 0.05
done
[[ -n $window ]] || fail "no window appeared"
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"

key() {
  local k
  for k in "$@"; do
    xdotool key --window "$window" "$k" 2>/dev/null || xdotool key "$k"
    sleep 0.12
  done
}
shot() { import -window "$window" "$work/$1.png"; }
# Pixels of the ring's dark band (#102060) in a screenshot.
ring_pixels() { convert "$work/$1.png" -fill black +opaque '#102060' -fill white -opaque '#102060' -format '%[fx:int(mean*w*h)]' info:; }
# Pixels that differ between two screenshots' boards (canvas y 440 to 1010:
# the best score above it may have risen, and an undo leaves it so).
differ() {
  convert "$work/$1.png" -crop 320x285+0+220 +repage "$work/a.png"
  convert "$work/$2.png" -crop 320x285+0+220 +repage "$work/b.png"
  compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1 | cut -d' ' -f1
}
# Waits up to five seconds for a settings file to hold a line.
wait_for() {
  for _ in $(seq 100); do
    grep -qx "$2" "$data/$1" 2>/dev/null && return 0
    sleep 0.05
  done
  fail "$1 never held '$2': $(cat "$data/$1" 2>/dev/null || echo '(none)')"
}
alive() { kill -0 "$game_pid" 2>/dev/null || fail "the game exited $1"; }

sleep 1.8  # the start screen's second, then the menu's buttons come to rest
alive "on the start screen"
shot menu
(( $(ring_pixels menu) == 0 )) || fail "a focus ring shows before any key"
key Tab
sleep 0.2
shot focused
(( $(ring_pixels focused) > 100 )) || fail "Tab showed no focus ring ($(ring_pixels focused) pixels)"

# Classic, then "4 by 4" (the second target of the size panel).
key Return
sleep 0.9
key Tab Tab Return
wait_for type.ini "type=2"
sleep 1.2  # the fade, then the board

# Arrows until one moves a tile; Backspace then shows the board from before it.
moved=
for k in Left Up Right Down Left Up Right Down; do
  shot before
  key "$k"
  sleep 0.5
  shot after
  if (( $(differ before after) > 0 )); then moved=$k; break; fi
done
[[ -n $moved ]] || fail "no arrow changed the board"
key BackSpace
sleep 0.6
shot undone
(( $(differ before undone) == 0 )) || fail "Backspace did not restore the board ($(differ before undone) pixels differ)"

# Escape is the home button: the home coins are written, and the menu returns.
key Escape
wait_for top.ini "\[gold\]"
sleep 1.6
alive "after going home"

# The 3x3 board: Classic, then "3 by 3" (the first target), and home again.
key Tab Return
sleep 0.9
key Tab Return
wait_for type.ini "type=1"
sleep 1.2
key Escape
sleep 1.6

# The music button is the last target: Shift+Tab from no focus, then Space.
key shift+Tab space
wait_for music.ini "bgm=[0-6]"

# Challenges (the third target), then its first level.
sleep 0.5
key Tab Tab Tab KP_Enter
sleep 0.9
key Tab Return
wait_for type.ini "play=1"
sleep 1.2
alive "on the challenge board"
echo "keys.sh: every screen played by keys alone"
