# Sourced by the display tests: starts an X server of its own on a display number the server
# finds free (-displayfd) and a window manager on it, exports DISPLAY, and stops both by their
# process ids when the test ends. Without an X server the test is skipped (exit 77), saying why.
#
#   . "$TV_SOURCE/tests/rexx/lib/xsession.sh"      # then DISPLAY is set
#   x_start_program xlogo -geometry 200x100        # another program; its pid in X_LAST_PID
#   x_wait_window NAME                              # waits until a window of that name shows:
#                                                     its id in X_WINDOW, its pid in X_LAST_PID
#
# X_SCREEN_ARGS, set before sourcing, replaces the server's screen (-screen 0 1024x768x24), so
# a test can ask for another size or resolution ("-screen 0 1024x768x24 -dpi 192").

X_PIDS=()
x_cleanup() {
  local i
  # A program a test stopped (SIGSTOP) and could not continue, because the test ended first,
  # would never see the SIGTERM: each is continued as it is told to end.
  for ((i = ${#X_PIDS[@]} - 1; i >= 0; i--)); do
    kill "${X_PIDS[$i]}" 2>/dev/null
    kill -CONT "${X_PIDS[$i]}" 2>/dev/null
  done
  # A killed program answers 143: not a failure of the caller, also under set -e.
  for ((i = ${#X_PIDS[@]} - 1; i >= 0; i--)); do wait "${X_PIDS[$i]}" 2>/dev/null || true; done
  [ -n "${X_TMP:-}" ] && rm -rf "$X_TMP"
}
trap x_cleanup EXIT
trap 'exit 143' TERM INT HUP

if ! command -v Xvfb >/dev/null; then
  echo "SKIP: Xvfb is not installed, no X server can start"; exit 77
fi
X_TMP=$(mktemp -d)
unset XAUTHORITY
# Starts Xvfb on a display number it finds free and waits until a client can use it. A server
# that reported its number but takes no client (seen under load, while other tests' servers
# come and go) is stopped and another one started, up to five times.
x_start_server() {
  local try pid end
  for try in 1 2 3 4 5; do
    rm -f "$X_TMP/fd"; mkfifo "$X_TMP/fd"
    # shellcheck disable=SC2086  # the screen's arguments are words
    Xvfb -displayfd 3 ${X_SCREEN_ARGS:--screen 0 1024x768x24} -nolisten tcp 3>"$X_TMP/fd" 2>>"$X_TMP/xvfb.log" &
    pid=$!
    X_NUM=""
    read -r -t 120 X_NUM <"$X_TMP/fd" || true
    if [ -n "$X_NUM" ]; then
      end=$((SECONDS + 120))
      while [ $SECONDS -lt $end ] && kill -0 $pid 2>/dev/null; do
        if xprop -display ":$X_NUM" -root >/dev/null 2>&1; then X_SERVER_PID=$pid; return 0; fi
        sleep 0.05
      done
    fi
    echo "(X server $try on ':$X_NUM' took no client; starting another)" >>"$X_TMP/xvfb.log"
    kill $pid 2>/dev/null; wait $pid 2>/dev/null || true
  done
  return 1
}
if ! x_start_server; then
  echo "SKIP: the X server did not start:"; cat "$X_TMP/xvfb.log"; exit 77
fi
X_PIDS+=($X_SERVER_PID)
export DISPLAY=":$X_NUM"
# Should this shell be killed outright (a test's time ran out), a watchdog stops the server.
( while kill -0 $$ 2>/dev/null; do sleep 1; done
  [ "$(cat /proc/$X_SERVER_PID/comm 2>/dev/null)" = Xvfb ] && kill "$X_SERVER_PID" ) >/dev/null 2>&1 &

# The window manager, with a configuration of its own so no user's settings apply. Started
# again, up to five times, should it end before it has taken a window.
mkdir -p "$X_TMP/home"
X_WM_STARTS=0
x_start_wm() {
  X_WM_STARTS=$((X_WM_STARTS + 1))
  HOME="$X_TMP/home" openbox --sm-disable >>"$X_TMP/openbox.log" 2>&1 &
  X_WM_PID=$!
  X_PIDS+=($X_WM_PID)
}
x_start_wm

# True when the window manager lists the window (a decimal id) among those it manages.
x_managed() {
  xprop -root _NET_CLIENT_LIST 2>/dev/null | tr ',' ' ' | grep -qiw -- "$(printf '0x%x' "$1")"
}

# The window manager sets its check property on the root before it serves map requests, and a
# window mapped in that gap is never managed. So it counts as ready only once it has taken a
# probe window of ours (lists it as a client). A probe left unmanaged is closed and another one
# mapped, each given twice the time of the one before: a slow machine is waited for, and a
# lost map request costs one probe. The taken probe is closed and we wait until the window
# manager has let go of it, so no test finds it in a list of windows.
x_wm_ready() {
  local end=$((SECONDS + 240)) patience=5 pid id until taken
  while [ $SECONDS -lt $end ]; do
    if ! kill -0 $X_WM_PID 2>/dev/null; then
      [ $X_WM_STARTS -lt 5 ] || return 1
      x_start_wm
    fi
    xlogo -title tolvanes-session-probe -geometry 16x16 >>"$X_TMP/programs.log" 2>&1 &
    pid=$!
    until=$((SECONDS + patience)) id="" taken=0
    while [ $SECONDS -lt $until ] && kill -0 $pid 2>/dev/null; do
      [ -n "$id" ] || id=$(xdotool search --name '^tolvanes-session-probe$' 2>/dev/null | head -1)
      [ -n "$id" ] && x_managed "$id" && { taken=1; break; }
      sleep 0.05
    done
    kill $pid 2>/dev/null; wait $pid 2>/dev/null || true
    if [ $taken = 1 ]; then
      while [ $SECONDS -lt $end ] && x_managed "$id"; do sleep 0.05; done
      return 0
    fi
    patience=$((patience * 2))
  done
  return 1
}
x_wm_ready || { echo "FAIL: the window manager took no window (started $X_WM_STARTS times, $SECONDS s)"; cat "$X_TMP/openbox.log" "$X_TMP/xvfb.log"; exit 1; }

x_start_program() {
  X_LAST_CMD=("$@")
  "$@" >>"$X_TMP/programs.log" 2>&1 &
  X_LAST_PID=$!
  X_PIDS+=($X_LAST_PID)
}

# Waits until a window whose name matches shows (is viewable), for up to four minutes (a
# loaded machine may take its time), and sets X_WINDOW to its id; X_LAST_PID is then the
# process that shows it. Call it in this shell, not in $(...), so a program started again
# is the one the caller knows. The last program started is started again when it gave up
# before its window showed (a busy server refused it), or when its window has stayed unmapped
# for a while (a map request the window manager never served); the wait allowed for that
# doubles each time, so a slow machine is never taken for a lost request for long.
x_wait_window() {
  local id="" end=$((SECONDS + 240)) patience=5 seen=""
  X_WINDOW=""
  while [ $SECONDS -lt $end ]; do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
    [ -n "$id" ] && { X_WINDOW=$id; return 0; }
    if [ -n "${X_LAST_PID:-}" ]; then
      if ! kill -0 "$X_LAST_PID" 2>/dev/null; then
        x_start_program "${X_LAST_CMD[@]}"; seen=""
      elif [ -n "$(xdotool search --name "$1" 2>/dev/null | head -1)" ]; then
        [ -n "$seen" ] || seen=$SECONDS
        if [ $((SECONDS - seen)) -ge $patience ]; then
          echo "starting '${X_LAST_CMD[*]}' again: its window stayed unmapped for $patience s" >>"$X_TMP/programs.log"
          kill "$X_LAST_PID" 2>/dev/null; wait "$X_LAST_PID" 2>/dev/null || true
          x_start_program "${X_LAST_CMD[@]}"; seen=""; patience=$((patience * 2))
        fi
      fi
    fi
    sleep 0.05
  done
  echo "no window named '$1'; windows: $(wmctrl -l 2>&1 | tr '\n' ';')" >&2
  tail -5 "$X_TMP/programs.log" >&2
  return 1
}
