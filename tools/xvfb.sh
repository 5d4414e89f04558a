# A virtual X server for the screenshot scripts; sourced, not run.
# Sets `work` (a temporary folder removed at exit) and the pids that the exit
# trap ends; `xvfb_start NAME WxH` starts a server of that size and exports
# DISPLAY, NAME being the calling script's name for messages.
work=$(mktemp -d)
xvfb_pid=
game_pid=
xvfb_cleanup() {
  [[ -n $game_pid ]] && kill "$game_pid" 2>/dev/null && wait "$game_pid" 2>/dev/null || true
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap xvfb_cleanup EXIT

xvfb_start() {
  # Xvfb picks a free display and writes its number to fd 3.
  Xvfb -displayfd 3 -screen 0 "${2}x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.05; done
  [[ -s $work/display ]] || { echo "$1: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
  export DISPLAY=":$(head -n1 "$work/display")"
  : >"$work/display"
}
