#!/usr/bin/env bash
# Records the simulator's full traces (--trace --draws) of a fixed set of
# scripted runs: the start screen, the menu and its panels, both boards played
# to their game-over panel and on, custom boards, home and undo taps, several
# seeds. Run it before and after a change that must not change the game, and
# compare the two folders byte for byte:
#
#   tools/sim_traces.sh build/twofold-sim /tmp/before
#   ... change, rebuild ...
#   tools/sim_traces.sh build/twofold-sim /tmp/after
#   diff -r /tmp/before /tmp/after && echo identical
#
# The scripts are made by a seeded generator, so every run of this tool on one
# machine makes the same ones; they are kept beside the traces.
set -euo pipefail
sim=${1:?usage: tools/sim_traces.sh SIM OUT_DIR}
out=${2:?usage: tools/sim_traces.sh SIM OUT_DIR}
mkdir -p "$out"

# script SEED FRAMES: swipes over the board (most), taps anywhere (menu
# buttons, home, undo, the panels) and now and then an arrow key.
script() {
    awk -v seed="$1" -v frames="$2" 'BEGIN {
        srand(seed)
        f = 2
        while (f < frames) {
            r = rand()
            if (r < 0.6) {            # a swipe over the board
                x = 100 + int(rand() * 440); y = 500 + int(rand() * 440)
                d = int(rand() * 4); len = 60 + int(rand() * 150)
                dx = (d == 0) ? len : (d == 1) ? -len : 0
                dy = (d == 2) ? -len : (d == 3) ? len : 0
                hold = int(rand() * 4)
                printf "%d press %d %d\n", f, x, y
                printf "%d release %d %d\n", f + hold, x + dx, y + dy
                f += hold + 1 + int(rand() * 14)
            } else if (r < 0.95) {    # a tap anywhere on the canvas
                x = int(rand() * 640); y = int(rand() * 1136)
                printf "%d press %d %d\n", f, x, y
                printf "%d release %d %d\n", f + int(rand() * 3), x, y
                f += 3 + int(rand() * 40)
            } else {
                k = int(rand() * 4)
                printf "%d key %s\n", f, (k == 0) ? "left" : (k == 1) ? "right" : (k == 2) ? "up" : "down"
                f += 1 + int(rand() * 10)
            }
        }
    }'
}

# run NAME SEED FRAMES TYPE_INI SIM_ARGS...: TYPE_INI is the text of type.ini ("" for none).
run() {
    local name=$1 seed=$2 frames=$3 type_ini=$4
    shift 4
    local dir
    dir=$(mktemp -d)
    [ -n "$type_ini" ] && printf '%b' "$type_ini" > "$dir/type.ini"
    script "$seed" "$frames" > "$out/$name.script"
    "$sim" --seed "$seed" --settings "$dir" --frames "$frames" --input "$out/$name.script" --trace --draws "$@" \
        > "$out/$name.trace"
    rm -rf "$dir"
}

run start-menu       1  3000 ""
run menu-panels      2  5000 "" --screen rm_game
run board4-to-end    3  6000 "" --screen rm_game_4
run board3-to-end    4  5000 "" --screen rm_game_3
run custom-start     5  4000 "[type]\ntype=2\ntype1=3\ntype2=2\n"
run custom-full      6  4000 "[type]\ntype=2\ntype1=4\ntype2=4\n" --screen rm_game_4
run start-3x3        7  3000 "[type]\ntype=1\n"
run board4-seed9     9  4000 "" --screen rm_game_4
run challenge3      11  3000 "[type]\ntype=2\nplay=3\n"
echo "traces in $out: $(ls "$out"/*.trace | wc -l) runs, $(cat "$out"/*.trace | wc -l) frames"
