#!/bin/bash
# The switch list and the clipboard with no display: the process's own frames, and a per-user
# clipboard that other processes of the user read and that outlives the process that set it.
unset DISPLAY
export XDG_RUNTIME_DIR="$PWD/runtime"
rm -rf "$XDG_RUNTIME_DIR"; mkdir -p "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"
fails=0
# A DISPLAY that names no server that answers is the same as none.
for n in $(seq 900 999); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { dead=":$n"; break; }
done
echo "-- DISPLAY=$dead, where no server answers"
DISPLAY=$dead $REGINA "$TV_SOURCE/tests/rexx/desktop/_nodisplay.rexx" || fails=1
rm -rf "$XDG_RUNTIME_DIR"; mkdir -p "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"
echo "-- no DISPLAY"
$REGINA "$TV_SOURCE/tests/rexx/desktop/_nodisplay.rexx" || fails=1

# Another process, started after the first has ended, reads what it left.
cat >reader.rexx <<'REXX'
call RxFuncAdd 'Tolvane', 'Tolvanes', 'Tolvane'
call Tolvane 'LOAD'
say RxQueryClipboardText()
REXX
got=$($REGINA "$PWD/reader.rexx")
if [ "$got" = "left behind" ]; then echo "ok    read by another process after the setter ended"
else echo "FAIL  read by another process after the setter ended: '$got'"; fails=1; fi
mode=$(stat -c %a "$XDG_RUNTIME_DIR/tolvanes")
if [ "$mode" = 700 ]; then echo "ok    the clipboard's folder is the user's alone"
else echo "FAIL  the clipboard's folder has mode $mode"; fails=1; fi

# A folder that is a link (someone else's place) is refused, never written through.
mkdir -p elsewhere
rm -rf "$XDG_RUNTIME_DIR/tolvanes"; ln -s "$PWD/elsewhere" "$XDG_RUNTIME_DIR/tolvanes"
cat >setter.rexx <<'REXX'
call RxFuncAdd 'Tolvane', 'Tolvanes', 'Tolvane'
call Tolvane 'LOAD'
say RxSetClipboardText('x')
REXX
got=$($REGINA "$PWD/setter.rexx")
if [ "$got" = "Error opening the clipboard" ] && [ -z "$(ls elsewhere)" ]; then
  echo "ok    a linked folder is refused"
else echo "FAIL  a linked folder: '$got', files: $(ls elsewhere)"; fails=1; fi
exit $fails
