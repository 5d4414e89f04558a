#!/usr/bin/env bash
# Records the simulator's full traces (every frame, with draws and sounds)
# for a fixed set of scripted runs over every screen, so that a change meant
# to keep behaviour can be checked byte for byte:
#
#   bash tools/traces.sh record DIR [SIM]     writes DIR/<run>.trace
#   bash tools/traces.sh compare A B          exits 1 naming every run that differs
#
# SIM defaults to build/twofold-sim. Each run starts from its own settings
# folder (some with a prepared "type.ini"), and its record ends with the
# settings files the run left behind.
set -euo pipefail
cd "$(dirname "$0")/.."

# A small linear congruential generator, so that the scripts are the same
# on every machine and shell.
lcg=1
next() { lcg=$(( (lcg * 1103515245 + 12345) % 2147483648 )); r=$(( lcg / 65536 )); }

# swipe FRAME DIR: a press on the board and a release 200 units along
# DIR (0 right, 1 left, 2 up, 3 down) in the next frame.
swipe() {
    local f=$1 dx=0 dy=0
    case $2 in 0) dx=200 ;; 1) dx=-200 ;; 2) dy=-200 ;; 3) dy=200 ;; esac
    echo "$f press 320 700"
    echo "$(( f + 1 )) release $(( 320 + dx )) $(( 700 + dy ))"
}
tap() { echo "$1 press $2 $3"; echo "$(( $1 + 1 )) release $2 $3"; }

# play FROM TO EVERY: random swipes every EVERY frames; now and then a tap on
# the undo button or the arrow keys.
play() {
    local f=$1
    while (( f < $2 )); do
        next
        case $(( r % 16 )) in
            0) tap "$f" 570 160 ;;
            1) echo "$f key $( case $(( (r / 16) % 4 )) in 0) echo left ;; 1) echo right ;; 2) echo up ;; *) echo down ;; esac )" ;;
            *) swipe "$f" $(( (r / 16) % 4 )) ;;
        esac
        f=$(( f + $3 ))
    done
}

# monkey FROM TO: taps anywhere on the canvas, mixed with swipes.
monkey() {
    local f=$1
    while (( f < $2 )); do
        next
        if (( r % 3 == 0 )); then
            swipe "$f" $(( (r / 3) % 4 ))
        else
            next; local x=$(( r % 640 ))
            next; local y=$(( r % 1136 ))
            tap "$f" "$x" "$y"
        fi
        next
        f=$(( f + 3 + r % 25 ))
    done
}

type_ini() { printf '[type]\ntype=%s\ntype1=%s\ntype2=%s\nplay=%s\n' "$1" "$2" "$3" "$4"; }

# run NAME "SIM ARGS" [TYPE.INI TEXT]; the script comes on stdin.
run() {
    local name=$1 args=$2 ini=${3:-}
    local dir; dir=$(mktemp -d)
    mkdir -p "$dir/s"
    [[ -n $ini ]] && printf '%s' "$ini" > "$dir/s/type.ini"
    cat > "$dir/script.txt"
    # shellcheck disable=SC2086
    "$sim" --settings "$dir/s" --input "$dir/script.txt" --trace --draws $args > "$out/$name.trace"
    for f in type.ini top.ini music.ini; do
        echo "== $f" >> "$out/$name.trace"
        cat "$dir/s/$f" >> "$out/$name.trace" 2>/dev/null || echo "(none)" >> "$out/$name.trace"
    done
    rm -rf "$dir"
}

record() {
    out=$1
    sim=${2:-build/twofold-sim}
    [[ -x $sim ]] || { echo "traces: no simulator at $sim" >&2; exit 2; }
    mkdir -p "$out"
    rm -f "$out"/*.trace

    # First launch: the start screen, the menu, the size panel, "3*3", the
    # 3x3 board played to its end and on into the fresh 4x4 board.
    { tap 100 320 400; tap 160 320 400; lcg=11; play 300 3500 14; } | run menu_3x3 "--seed 3 --frames 3600"
    # The size panel's "4*4", then the 4x4 board to its end and past it.
    { tap 100 320 400; tap 160 320 700; lcg=12; play 300 7000 13; } | run menu_4x4 "--seed 4 --frames 7200"
    # The custom panel: arrows up and down on every row, then "GO!".
    {
        tap 100 320 660
        f=160
        for row in 0 1 2; do
            for n in 1 1 1 1 1 0 1; do tap $f $(( 100 + 430 * n )) $(( 400 + 200 * row )); f=$(( f + 20 )); done
        done
        tap 700 520 1000
        lcg=13; play 800 4000 13
    } | run menu_custom "--seed 5 --frames 4100"
    # The challenge panel and its back button; the size panel and back.
    { tap 100 320 920; tap 180 120 1000; tap 330 320 400; tap 420 120 1000; tap 560 320 920; } \
        | run menu_back "--seed 6 --frames 700"
    # The music button, tapped a few times.
    { for f in 100 130 160 190 220 250 280 310; do tap $f 120 1050; done; } | run menu_music "--seed 7 --frames 400"
    # Custom boards from their settings: blocked cells and extra tiles.
    local b e
    for b in 0 2 4; do
        for e in 0 3; do
            { lcg=$(( 20 + b * 5 + e )); play 5 3000 12; } \
                | run "custom_b${b}_e${e}" "--seed $(( 30 + b + e )) --screen rm_game_4 --frames 3100" "$(type_ini 2 $b $e 0)"
        done
    done
    # Every challenge level as the settings name it.
    local l
    for l in 1 2 3 4 5; do
        { lcg=$(( 40 + l )); play 5 1500 12; } \
            | run "challenge_$l" "--seed $(( 50 + l )) --screen rm_game_4 --frames 1600" "$(type_ini 2 0 0 $l)"
    done
    # Home from both boards, and a start-up that opens the board named last.
    { lcg=60; play 5 200 12; tap 220 300 160; } | run home_4x4 "--seed 8 --screen rm_game_4 --frames 400"
    { lcg=61; play 5 200 12; tap 220 300 160; } | run home_3x3 "--seed 9 --screen rm_game_3 --frames 400"
    { lcg=62; play 70 600 12; } | run start_3x3 "--seed 10 --frames 700" "$(type_ini 1 0 0 0)"
    { lcg=63; play 70 600 12; } | run start_4x4 "--seed 11 --frames 700" "$(type_ini 2 1 2 0)"
    # Undo taps right after swipes, on both boards.
    {
        f=5
        for i in $(seq 1 40); do swipe $f $(( i % 4 )); tap $(( f + 2 + i % 12 )) 570 160; f=$(( f + 30 )); done
    } | run undo_4x4 "--seed 12 --screen rm_game_4 --frames 1300"
    {
        f=5
        for i in $(seq 1 40); do swipe $f $(( i % 4 )); tap $(( f + 2 + i % 12 )) 570 160; f=$(( f + 30 )); done
    } | run undo_3x3 "--seed 13 --screen rm_game_3 --frames 1300"
    # Taps anywhere, from the start screen, over several seeds.
    local s
    for s in 1 2 3 4; do
        { lcg=$(( 70 + s )); monkey 62 5000; } | run "monkey_$s" "--seed $s --frames 5000"
    done
    echo "traces: $(ls "$out"/*.trace | wc -l) runs recorded in $out"
}

compare() {
    local a=$1 b=$2 bad=0 f
    for f in "$a"/*.trace; do
        if ! cmp -s "$f" "$b/$(basename "$f")"; then echo "traces: differs: $(basename "$f")"; bad=1; fi
    done
    for f in "$b"/*.trace; do [[ -e $a/$(basename "$f") ]] || { echo "traces: only in $b: $(basename "$f")"; bad=1; }; done
    (( bad == 0 )) && echo "traces: all $(ls "$a"/*.trace | wc -l) runs are identical"
    return $bad
}

case ${1:-} in
    record) record "${2:?record needs a folder}" "${3:-}" ;;
    compare) compare "${2:?compare needs two folders}" "${3:?compare needs two folders}" ;;
    *) echo "usage: tools/traces.sh record DIR [SIM] | compare A B" >&2; exit 2 ;;
esac
