#!/usr/bin/env bash
# Checks the folder graph include by include: for every library of the game
# and every other one, includes a header of the other with exactly the
# include folders the build gives the first, and expects it to be found
# where the graph below allows the edge and "No such file" (g++; clang: "file
# not found") where it does not.
# A dependency added against the direction, or one missing, fails here.
#
#   check.sh COMPILER INCLUDES_FILE
# INCLUDES_FILE (written by CMake): a line per library, "name dir;dir;...".
set -euo pipefail
cxx=$1
table=$(realpath "$2")

# The graph as it is meant to be: each library and what it may include.
declare -A allowed=(
    [engine]="game"
    [game]=""
    [settings]="engine game"
    [fade]="engine game"
    [button]="engine game"
    [music]="engine game settings"
    [board4]="engine game settings music"
    [board3]="engine game music board4"
    [challenge]="engine game settings board4"
    [score]="engine game settings fade button board4 board3 challenge"
    [shell]="engine game settings fade button music board4 challenge"
    [screens]="engine game settings fade button music board4 board3 challenge score shell"
    [headless]="engine game settings"
    [sdl]="engine game settings"
)
# One header of each library.
declare -A header=(
    [engine]=engine/runtime.hpp
    [game]=game/layers.hpp
    [settings]=shell/settings.hpp
    [fade]=shell/fade.hpp
    [button]=shell/button.hpp
    [music]=shell/music.hpp
    [board4]=board4/board.hpp
    [board3]=board3/control.hpp
    [challenge]=challenge/play.hpp
    [score]=score/undo.hpp
    [shell]=shell/menu.hpp
    [screens]=app/screens.hpp
    [headless]=platform/headless/headless.hpp
    [sdl]=platform/sdl/desktop.hpp
)

# Run where no source folder lies: a quoted include looks in the working
# folder first.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

declare -A dirs=()
while read -r name list; do dirs[${name#twofold-}]=$list; done < "$table"

bad=0
checked=0
for lib in "${!dirs[@]}"; do
    [[ -v allowed[$lib] ]] || { echo "layering: $lib is not in the graph of tests/layering/check.sh"; bad=1; continue; }
    flags=()
    IFS=';' read -ra ds <<< "${dirs[$lib]}"
    for d in "${ds[@]}"; do [[ -n $d ]] && flags+=("-I$d"); done
    for other in "${!dirs[@]}"; do
        h=${header[$other]}
        want=no
        [[ $other == "$lib" || " ${allowed[$lib]} " == *" $other "* ]] && want=yes
        if err=$(printf '#include "%s"\n' "$h" | "$cxx" -std=c++20 -E -x c++ "${flags[@]}" - 2>&1 >/dev/null); then
            got=yes
        elif grep -qE "$h: No such file|'$h' file not found" <<< "$err"; then  # g++, clang
            got=no
        else
            echo "layering: $lib including $h failed otherwise:"; echo "$err" | head -5; bad=1; continue
        fi
        checked=$((checked + 1))
        if [[ $got != "$want" ]]; then
            if [[ $want == yes ]]; then echo "layering: $lib may include $h, but it is not found"
            else echo "layering: $lib must not include $h, but it builds"; fi
            bad=1
        fi
    done
done
(( bad == 0 )) && echo "layering: $checked pairs of libraries match the graph"
exit $bad
