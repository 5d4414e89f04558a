#!/usr/bin/env bash
# The second game on a backend, with nothing of Twofold's but the backend.
#
#   check.sh headless LAMP_DIR LAMP_ASSETS
#       lamp-sim plays two runs on one folder: a tap switches the lamp on and
#       is counted, the second run starts from the first run's count, and
#       every message names the lamp's program, never Twofold's.
#   check.sh desktop LAMP_DIR LAMP_ASSETS TWOFOLD TWOFOLD_ASSETS
#       Twofold and the lamp run at once on one display and one home, each
#       with its own window class, save folder and lock; a tap on the lamp is
#       saved in the lamp's folder; a second lamp is refused by the lamp's
#       lock alone, while Twofold plays on.
set -uo pipefail
mode=$1 dir=$2 assets=$3
work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }
expect_in() {  # TEXT WORD WHAT
    [[ $1 == *"$2"* ]] || fail "$3: expected '$2' in: $1"
}

if [ "$mode" = headless ]; then
    sim=$dir/lamp-sim
    printf '2 press 240 300\n2 release 240 300\n' > "$work/tap.txt"
    out=$("$sim" --assets "$assets" --settings "$work/save" --frames 3 --input "$work/tap.txt" --trace) || fail "lamp-sim exited $?"
    last=$(tail -n 1 <<< "$out")
    expect_in "$last" '"screen": "room"' "the lamp's one screen"
    expect_in "$last" '"lamp"' "its one kind"
    expect_in "$last" '"lit": 1' "the tap switched it on"
    expect_in "$last" '"taps": 1' "the tap was counted"
    # The second run reads what the first wrote, and adds its own tap.
    out=$("$sim" --assets "$assets" --settings "$work/save" --frames 3 --input "$work/tap.txt") || fail "lamp-sim exited $?"
    expect_in "$out" '"taps": 2' "the second run starts from the first's count"
    expect_in "$(cat "$work/save/lamp.ini" 2>/dev/null)" "taps=2" "lamp.ini"
    [ "$(ls "$work/save")" = lamp.ini ] || fail "the folder holds other files: $(ls "$work/save")"
    err=$("$sim" --screen rm_game 2>&1)
    [ $? -eq 2 ] || fail "an unknown screen is a mistake"
    expect_in "$err" "lamp-sim: unknown screen 'rm_game'" "the mistake names the lamp's program"
    usage=$("$sim" --help)
    expect_in "$usage" "usage: lamp-sim " "its usage"
    [[ $usage != *wofold* && $usage != *rm_* ]] || fail "the lamp's usage names Twofold: $usage"
elif [ "$mode" = desktop ]; then
    twofold=$4 twofold_assets=$5
    for tool in Xvfb xdotool xprop; do
        command -v "$tool" >/dev/null || { echo "needs $tool: skipped"; exit 0; }
    done
    exec {fd}<> <(:)
    Xvfb -displayfd "$fd" -screen 0 800x800x24 -nolisten tcp 2>/dev/null &
    pids+=($!)
    display=""
    for _ in $(seq 100); do
        read -r -t 0.1 -u "$fd" display && break
    done
    [ -n "$display" ] || { echo "FAIL: Xvfb did not start"; exit 1; }
    export DISPLAY=:$display HOME=$work XDG_DATA_HOME=$work/data SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0
    unset TWOFOLD_ASSETS LAMP_ASSETS
    TWOFOLD_ASSETS=$twofold_assets TWOFOLD_WINDOW=320x568 "$twofold" > "$work/twofold.log" 2>&1 &
    twofold_pid=$!
    pids+=($twofold_pid)
    # SDL drops a click it sees within 10 ms of seeing the window take the
    # focus; a lamp busy starting up sees both in one poll, and the tap was
    # lost (half the runs under load with AddressSanitizer). Here the click
    # counts, as it does once the lamp has settled.
    SDL_MOUSE_FOCUS_CLICKTHROUGH=1 LAMP_WINDOW=240x300 "$dir/lamp" > "$work/lamp.log" 2>&1 &
    lamp_pid=$!
    pids+=($lamp_pid)
    # Under load two games can take long to show: each wait is for its
    # condition, however long it takes, up to a deadline far past it.
    until_true() {  # SECONDS COMMAND...: COMMAND again every 50 ms until it succeeds
        local deadline=$((SECONDS + $1))
        shift
        until "$@"; do
            [ $SECONDS -lt $deadline ] || return 1
            sleep 0.05
        done
    }
    shown() { [ -n "$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null)" ]; }
    window() {  # NAME: the id of the window named so, once it is mapped
        until_true 60 shown "$1" && xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1
    }
    at() { [[ $(xdotool getwindowgeometry "$1" 2>/dev/null) == *"Position: $2 "* ]]; }  # WINDOW X,Y
    written() { grep -q "taps=1" "$work/data/lamp/lamp.ini" 2>/dev/null; }
    lamp_window=$(window Lamp)
    twofold_window=$(window Twofold)
    [ -n "$lamp_window" ] || fail "the lamp showed no window: $(cat "$work/lamp.log")"
    [ -n "$twofold_window" ] || fail "Twofold showed no window beside the lamp: $(cat "$work/twofold.log")"
    if [ -n "$lamp_window" ]; then
        expect_in "$(xprop -id "$lamp_window" WM_CLASS)" '"dev.twofold.examples.Lamp"' "the lamp's window class"
        # Side by side: with no window manager the window mapped last lies on top.
        [ -n "$twofold_window" ] && xdotool windowmove "$twofold_window" 0 0
        xdotool windowmove "$lamp_window" 400 0
        # The tap only once the lamp lies where nothing covers it.
        until_true 30 at "$lamp_window" 400,0 || fail "the lamp's window did not move: $(xdotool getwindowgeometry "$lamp_window")"
        xdotool mousemove --window "$lamp_window" 120 150 click 1
        until_true 60 written  # by the store's thread, soon after the tap
    fi
    # A second lamp, without a display, so that what stops it is its lock alone.
    second=$(env -u DISPLAY "$dir/lamp" 2>&1)
    expect_in "$second" "lamp: the game is already running (another copy uses $work/data/lamp)" "a second lamp"
    kill -0 "$twofold_pid" 2>/dev/null || fail "Twofold ended: $(cat "$work/twofold.log")"
    kill -0 "$lamp_pid" 2>/dev/null || fail "the lamp ended: $(cat "$work/lamp.log")"
    kill -TERM "$lamp_pid" "$twofold_pid"
    wait "$lamp_pid" || fail "the lamp exited $?: $(cat "$work/lamp.log")"
    wait "$twofold_pid" || fail "Twofold exited $?: $(cat "$work/twofold.log")"
    expect_in "$(cat "$work/data/lamp/lamp.ini" 2>/dev/null)" "taps=1" "the lamp's tap in its own folder"
    [ -e "$work/data/lamp/lamp.lock" ] || fail "the lamp's lock is not in its folder"
    [ -e "$work/data/Twofold/twofold/twofold.lock" ] || fail "Twofold's lock is not in its folder"
    [ ! -e "$work/data/lamp/twofold.lock" ] && [ ! -e "$work/data/Twofold/twofold/lamp.ini" ] ||
        fail "one game's files are in the other's folder"
    [[ $(cat "$work/lamp.log") != *wofold* ]] || fail "the lamp's messages name Twofold: $(cat "$work/lamp.log")"
else
    echo "usage: check.sh headless|desktop LAMP_DIR LAMP_ASSETS [TWOFOLD TWOFOLD_ASSETS]" >&2
    exit 2
fi
[ $failed -eq 0 ] && echo "second game ($mode): all checks passed"
exit $failed
