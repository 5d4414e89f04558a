#!/usr/bin/env bash
# Screenshots of the real desktop game on a virtual X server, one per screen
# the art has to fit, at several window sizes.
#
#   tools/art/screens.sh [OUT_DIR] [WIDTHxHEIGHT ...]
#
# Defaults: build/screens/ and the sizes 640x1136 and 390x844 (a tall phone-shaped
# window, letterboxed). The X screen is exactly the window's size, so nothing is
# cut off by the screen. Each scene starts the game with its own settings in a
# throwaway home, plays its taps, swipes and arrow keys with xdotool at canvas
# positions mapped through the letterbox, waits, and saves the window as
# OUT_DIR/SCENE@WxH.png. Environment:
#   TWOFOLD_BIN     the game (default: build/twofold of this checkout)
#   TWOFOLD_ASSETS  an asset folder other than the game's own
#   SCENES          names of the scenes to take (default: all)
# Needs Xvfb, xdotool and ImageMagick (import, convert).
set -euo pipefail

here=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:-$here/build/screens}
shift || true
sizes=("$@")
[[ ${#sizes[@]} -gt 0 ]] || sizes=(640x1136 390x844)
bin=${TWOFOLD_BIN:-$here/build/twofold}
[[ -x $bin ]] || { echo "screens.sh: no game at $bin (build it first)" >&2; exit 2; }
for tool in Xvfb xdotool import convert; do
  command -v "$tool" >/dev/null || { echo "screens.sh: $tool is not installed" >&2; exit 2; }
done
mkdir -p "$out"

# Scenes: name | type.ini text ("" for none) | actions. Actions, run in order:
#   wait S | tap X Y | swipes N | keys N | until_over N
# (canvas units, seconds). `swipes N`: N mouse swipes from the board's middle,
# right, down, left, up in turn. `keys N`: N arrow keys in the same order.
# `until_over N`: up to N arrow keys in a fixed shuffled order until the
# game-over panel stands opaque on screen; fails if it never does.
scenes=(
  "start||wait 0.6"
  "menu_main||wait 2.5"
  "menu_size||wait 2.5;tap 320 400;wait 1.5"
  "menu_custom||wait 2.5;tap 320 660;wait 1.5;tap 530 600;wait 0.4;tap 530 600;wait 0.4;tap 530 800;wait 1"
  "menu_challenges||wait 2.5;tap 320 920;wait 1.5"
  "board4|[type]\ntype=2\n|wait 1.6;swipes 6;wait 1"
  "board3|[type]\ntype=1\n|wait 1.6;swipes 6;wait 1"
  "board4_walls|[type]\ntype=2\ntype1=4\ntype2=1\nplay=0\n|wait 1.6;swipes 4;wait 1"
  # The challenge levels, each just after a counted move, while its effect
  # animation plays (ice: its freeze comes with the 6th to 8th counted move).
  "board4_ice|[type]\ntype=2\nplay=1\n|wait 1.6;swipes 9;wait 0.1"
  "board4_portals|[type]\ntype=2\nplay=2\n|wait 1.6;swipes 7;wait 0.05"
  "board4_fire|[type]\ntype=2\nplay=3\n|wait 1.6;swipes 7;wait 0.05"
  "board4_wind|[type]\ntype=2\nplay=4\n|wait 1.6;swipes 7;wait 0.05"
  "board4_same|[type]\ntype=2\nplay=5\n|wait 1.6;swipes 7;wait 0.05"
  "board3_game_over|[type]\ntype=1\n|wait 1.6;until_over 400;wait 0.3"
)

source "$here/tools/xvfb.sh"

stop() {  # $1 = name of the variable holding the pid; a process that ignores TERM gets KILL
  local pid=${!1}
  if [[ -n $pid ]]; then
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 40); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  printf -v "$1" '%s' ""
}

# Waits until the game's window is mapped, so that the first action is not
# lost to a window that does not exist yet.
wait_window() {
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name '^Twofold$' >/dev/null 2>&1 && return 0
    kill -0 "$game_pid" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}

# True while the game-over panel stands opaque: its white plate spans the
# canvas row y 625 from x 110 to 520, which nothing else on a board does.
panel_shown() {
  local geo min
  geo=$(awk -v s="$scale" -v l="$left" -v t="$top" 'BEGIN { printf "%dx1+%d+%d", 410 * s, l + 110 * s, t + 625 * s }')
  min=$(import -window root -crop "$geo" png:- 2>/dev/null | convert - -format '%[fx:minima]' info: 2>/dev/null || echo 0)
  awk -v m="$min" 'BEGIN { exit !(m > 0.995) }'
}

key_name() { case $(($1 % 4)) in 0) echo Right ;; 1) echo Down ;; 2) echo Left ;; 3) echo Up ;; esac; }

for size in "${sizes[@]}"; do
  [[ $size =~ ^[0-9]+x[0-9]+$ ]] || { echo "screens.sh: size must be WIDTHxHEIGHT, got '$size'" >&2; exit 2; }
  W=${size%x*}
  H=${size#*x}
  # The canvas letterboxed into the window: scale and offsets.
  read -r scale left top < <(awk -v w="$W" -v h="$H" 'BEGIN { s = w / 640; if (h / 1136 < s) s = h / 1136;
    printf "%f %f %f\n", s, (w - 640 * s) / 2, (h - 1136 * s) / 2 }')
  px() { awk -v s="$scale" -v l="$left" -v t="$top" -v x="$1" -v y="$2" 'BEGIN { printf "%d %d", l + x * s, t + y * s }'; }
  xvfb_start screens.sh "$size"
  for scene in "${scenes[@]}"; do
    IFS='|' read -r name ini actions <<<"$scene"
    [[ -z ${SCENES:-} || " $SCENES " == *" $name "* ]] || continue
    home="$work/home-$name"
    data="$home/data/Twofold/twofold"
    mkdir -p "$data"
    [[ -z $ini ]] || printf "$ini" >"$data/type.ini"
    HOME="$home" XDG_DATA_HOME="$home/data" SDL_AUDIODRIVER=dummy TWOFOLD_WINDOW="$size" "$bin" \
      2>"$work/game.log" &
    game_pid=$!
    wait_window || { wait "$game_pid"; echo "screens.sh: no window in $name (exit $?)" >&2;
                     cat "$work/game.log" >&2; exit 1; }
    IFS=';' read -ra steps <<<"$actions"
    for step in "${steps[@]}"; do
      read -ra a <<<"$step"
      case ${a[0]} in
        wait) sleep "${a[1]}" ;;
        tap) xdotool mousemove $(px "${a[1]}" "${a[2]}") mousedown 1 sleep 0.05 mouseup 1 ;;
        swipes)
          for ((i = 0; i < a[1]; i++)); do
            case $((i % 4)) in 0) d="520 700" ;; 1) d="320 900" ;; 2) d="120 700" ;; 3) d="320 500" ;; esac
            xdotool mousemove $(px 320 700) mousedown 1 sleep 0.03 mousemove $(px $d) sleep 0.03 mouseup 1
            sleep 0.3
          done ;;
        keys)
          for ((i = 0; i < a[1]; i++)); do xdotool key "$(key_name "$i")"; sleep 0.25; done ;;
        until_over)
          over=
          for ((i = 0; i < a[1]; i++)); do
            # Mostly right and down, so that the small board fills up soon.
            xdotool key "$(key_name $(( (i * 7 + i / 5) % 11 < 8 ? (i % 2) : 2 + (i % 2) )))"
            sleep 0.2
            if ((i % 6 == 5)) && panel_shown; then over=1; break; fi
          done
          [[ -n $over ]] || { echo "screens.sh: no game over after ${a[1]} keys in $name" >&2; exit 1; } ;;
      esac
    done
    kill -0 "$game_pid" 2>/dev/null || { wait "$game_pid" && rc=0 || rc=$?;
      echo "screens.sh: the game exited in $name (exit $rc)" >&2; cat "$work/game.log" >&2; exit 1; }
    import -window root "$out/${name}@${size}.png"
    stop game_pid
    echo "$out/${name}@${size}.png"
  done
  stop xvfb_pid
done
