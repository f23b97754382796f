# Sourced by the display tests: starts an X server of its own on a display number the server
# finds free (-displayfd) and a window manager on it, exports DISPLAY, and stops both by their
# process ids when the test ends. Without an X server the test is skipped (exit 77), saying why.
#
#   . "$TV_SOURCE/tests/rexx/lib/xsession.sh"      # then DISPLAY is set
#   x_start_program xlogo -geometry 200x100        # another program; its pid in X_LAST_PID
#   x_wait_window NAME                              # waits until a window of that name shows

X_PIDS=()
x_cleanup() {
  local i
  for ((i = ${#X_PIDS[@]} - 1; i >= 0; i--)); do kill "${X_PIDS[$i]}" 2>/dev/null; done
  for ((i = ${#X_PIDS[@]} - 1; i >= 0; i--)); do wait "${X_PIDS[$i]}" 2>/dev/null; done
  [ -n "${X_TMP:-}" ] && rm -rf "$X_TMP"
}
trap x_cleanup EXIT
trap 'exit 143' TERM INT HUP

if ! command -v Xvfb >/dev/null; then
  echo "SKIP: Xvfb is not installed, no X server can start"; exit 77
fi
X_TMP=$(mktemp -d)
mkfifo "$X_TMP/fd"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$X_TMP/fd" 2>"$X_TMP/xvfb.log" &
X_PIDS+=($!)
X_NUM=""
read -r -t 120 X_NUM <"$X_TMP/fd" || true
if [ -z "$X_NUM" ]; then
  echo "SKIP: the X server did not start:"; cat "$X_TMP/xvfb.log"; exit 77
fi
export DISPLAY=":$X_NUM"
# Should this shell be killed outright (a test's time ran out), a watchdog stops the server.
( while kill -0 $$ 2>/dev/null; do sleep 1; done
  [ "$(cat /proc/${X_PIDS[0]}/comm 2>/dev/null)" = Xvfb ] && kill "${X_PIDS[0]}" ) >/dev/null 2>&1 &
unset XAUTHORITY
# The window manager, with a configuration of its own so no user's settings apply.
mkdir -p "$X_TMP/home"
HOME="$X_TMP/home" openbox --sm-disable >"$X_TMP/openbox.log" 2>&1 &
X_PIDS+=($!)
end=$((SECONDS + 120))
while [ $SECONDS -lt $end ]; do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.05
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
  { echo "FAIL: the window manager did not start"; cat "$X_TMP/openbox.log"; exit 1; }

x_start_program() {
  X_LAST_CMD=("$@")
  "$@" >>"$X_TMP/programs.log" 2>&1 &
  X_LAST_PID=$!
  X_PIDS+=($X_LAST_PID)
}

# Prints the id of the first window whose name matches, waiting up to 120 seconds (a loaded
# machine may take its time to start a program).
x_wait_window() {
  local id="" end=$((SECONDS + 120))
  while [ $SECONDS -lt $end ]; do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    # A program that gave up before its window showed (a busy server refused it) starts again.
    if [ -n "${X_LAST_PID:-}" ] && ! kill -0 "$X_LAST_PID" 2>/dev/null; then
      x_start_program "${X_LAST_CMD[@]}"
    fi
    sleep 0.05
  done
  echo "no window named '$1'; windows: $(wmctrl -l 2>&1 | tr '\n' ';')" >&2
  tail -5 "$X_TMP/programs.log" >&2
  return 1
}
