#!/bin/bash
# Hostile but fair calls on a display (_hostile.rexx): under openbox other programs' windows,
# a window that takes no focus, the window manager and the clipboard's holder stopped; then
# under fluxbox, which lists a new window a little later, the switch list right after a
# dialog opened. The stopped programs are this test's own, in a process namespace of its own.
if [ -z "${TV_PIDNS:-}" ]; then exec unshare -p -f --mount-proc env TV_PIDNS=1 bash "$0" "$@"; fi
. "$TV_SOURCE/tests/rexx/lib/xsession.sh"
fails=0
# Ends the session's window manager. fluxbox often lets SIGTERM pass (it stayed on for the
# whole wait of four minutes, even alone on a quiet machine), and one still running would
# keep the test's output open; one the script stopped (SIGSTOP) and could not continue, as
# it ended first, would never see the signal. So it is continued, given two seconds to end
# by itself, then killed, and waited for.
end_wm() {
  kill "$X_WM_PID" 2>/dev/null
  kill -CONT "$X_WM_PID" 2>/dev/null
  local end=$((SECONDS + 2))
  while [ $SECONDS -lt $end ] && kill -0 "$X_WM_PID" 2>/dev/null; do sleep 0.05; done
  kill -KILL "$X_WM_PID" 2>/dev/null
  wait "$X_WM_PID" 2>/dev/null || true
}
run() { timeout 300 $REGINA "$TV_SOURCE/tests/rexx/desktop/_hostile.rexx" "$@" || fails=1; }
run open
x_start_program xlogo
x_wait_window '^xlogo$' || { echo "FAIL xlogo did not show"; exit 1; }
LOGO=$X_WINDOW
x_start_program xclock -title ClockXY
x_wait_window '^ClockXY$' || { echo "FAIL xclock did not show"; exit 1; }
CLOCK=$X_WINDOW
export LOGO CLOCK
printf '\x89PNG\r\n\x1a\n\0\0\0\rIHDR not text' > image.png
run main

if command -v fluxbox >/dev/null; then
  # The session's window manager replaced by fluxbox, ready by the session's own test.
  end_wm
  x_start_wm() {
    X_WM_STARTS=$((X_WM_STARTS + 1))
    HOME="$X_TMP/home" fluxbox >>"$X_TMP/fluxbox.log" 2>&1 &
    X_WM_PID=$!
    X_PIDS+=($X_WM_PID)
  }
  X_WM_STARTS=0
  x_start_wm
  if x_wm_ready; then run open
  else echo "FAIL fluxbox took no window"; cat "$X_TMP/fluxbox.log"; fails=1; fi
  end_wm
else
  echo "FAIL fluxbox is not installed (tools/debian-packages.txt names it)"; fails=1
fi
exit $fails
