# Shared by the whole-program tests: a private Xvfb display and the helpers.
# Usage: source lib.sh; start_xvfb; ...; stop_xvfb (called on exit).
set -euo pipefail

X11_TOOL=${X11_TOOL:?X11_TOOL must point at the x11_tool binary}
XVFB_PID=""

start_xvfb() {
  local fifo
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$fifo" 2>/dev/null &
  XVFB_PID=$!
  local number
  read -r -t 20 number <"$fifo" || { echo "Xvfb did not start" >&2; rm -f "$fifo"; return 1; }
  rm -f "$fifo"
  export DISPLAY=":$number"
  trap stop_xvfb EXIT
}

stop_xvfb() {
  [[ -n "$XVFB_PID" ]] && kill "$XVFB_PID" 2>/dev/null || true
}

# screenshot NAME: writes $ARTIFACTS/NAME.png
screenshot() {
  mkdir -p "$ARTIFACTS"
  "$X11_TOOL" shot "$ARTIFACTS/$1.ppm"
  pnmtopng "$ARTIFACTS/$1.ppm" >"$ARTIFACTS/$1.png" 2>/dev/null
  rm -f "$ARTIFACTS/$1.ppm"
}

# close_and_wait PID [STDERR_FILE]: closes the OAKBENCH window the way a
# window manager would and expects PID to end with status 0 soon after.
close_and_wait() {
  local pid=$1 errors=${2:-/dev/null}
  "$X11_TOOL" close OAKBENCH
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && { kill "$pid"; fail "the program did not exit after its window was closed"; }
  wait "$pid" || fail "exit status $? after closing the window ($(cat "$errors"))"
}

# The window is black until its first frame (fonts first) is drawn: waits
# until the menu bar shows. Uses $1 as a scratch file.
wait_until_drawn() {
  local probe=$1 brightness=0
  for _ in $(seq 1 300); do
    "$X11_TOOL" shot "$probe" || fail "screenshot"
    brightness=$(pamcut 0 0 300 24 "$probe" | pamsumm -mean -brief)
    (( ${brightness%.*} > 30 )) && return 0
    sleep 0.1
  done
  fail "the window showed no menu bar"
}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
