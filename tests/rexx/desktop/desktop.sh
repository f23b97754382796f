#!/bin/bash
# The window queries, frame actions, switch list and clipboard on a real desktop: other
# programs' windows (xlogo, xeyes) and our own dialog, checked from outside with xprop, xdotool
# and xclip; and the clipboard a script set still there after the script has ended.
. "$TV_SOURCE/tests/rexx/lib/xsession.sh"
fails=0
x_start_program xlogo
x_wait_window '^xlogo$' || { echo "FAIL xlogo did not show"; exit 1; }
LOGO=$X_WINDOW
x_start_program xeyes
x_wait_window '^xeyes$' || { echo "FAIL xeyes did not show"; exit 1; }
EYES=$X_WINDOW EYES_PID=$X_LAST_PID
ROOT=$(xwininfo -root | awk '/Window id:/ {print $4}')
# A process id for xeyes, which does not give one itself.
xprop -id "$EYES" -f _NET_WM_PID 32c -set _NET_WM_PID "$EYES_PID"
export LOGO EYES EYES_PID ROOT
$REGINA "$TV_SOURCE/tests/rexx/desktop/_desktop.rexx" || fails=1

# What the script put on the clipboard last stays there once it has ended.
got=$(xclip -o -selection clipboard 2>/dev/null)
if [ "$got" = "left behind" ]; then echo "ok    the clipboard after the script ended"
else echo "FAIL  the clipboard after the script ended: '$got'"; fails=1; fi
# Another program taking the clipboard ends our holder (the one serving this display; other
# displays may have holders of their own).
ours_holding() {
  local p
  for p in $(pgrep -x tolvanes-clipho 2>/dev/null; pgrep -f tolvanes-clipholder 2>/dev/null); do
    tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "DISPLAY=$DISPLAY" && return 0
  done
  return 1
}
ours_holding || { echo "FAIL  no holder of ours kept the clipboard"; fails=1; }
echo -n "taken over" | xclip -selection clipboard -i
for _ in $(seq 1 1200); do ours_holding || break; sleep 0.05; done
if ours_holding; then echo "FAIL  our holder stayed after another program took the clipboard"; fails=1
else echo "ok    our holder left when another program took the clipboard"; fi
got=$(xclip -o -selection clipboard 2>/dev/null)
[ "$got" = "taken over" ] || { echo "FAIL  another program took the clipboard: '$got'"; fails=1; }
exit $fails
