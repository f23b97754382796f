#!/bin/bash
# Hostile but fair calls on the window half without a display (_hostile.rexx), and the
# clipboard file replaced by what is no file of the user's. Every call must answer: each
# script runs under a time limit far beyond what it needs, so a call that blocks fails.
set -u
unset DISPLAY
fails=0
rm -rf safe open sticky writable foreign xdg tpl.fifo big.dlg x.png
mkfifo tpl.fifo
truncate -s 65M big.dlg
for d in safe open sticky writable foreign; do
  mkdir "$d"
  cp "$TV_BUILD/tvdemo.so" "$d/planted.so"
  chmod 0644 "$d/planted.so"
done
chmod 0755 safe writable foreign
chmod 0777 open
chmod 1777 sticky
chmod 0666 writable/planted.so
chown nobody foreign
timeout 300 $REGINA "$TV_SOURCE/tests/rexx/windows/_hostile.rexx" || { echo "FAIL (status $?)"; fails=1; }

# The clipboard file without a display: a FIFO, or a file of another user, is not taken (and
# the FIFO never holds the call); setting the text puts a file of the user's in its place.
mkdir -p xdg/tolvanes && chmod 0700 xdg/tolvanes
mkfifo xdg/tolvanes/clipboard
cat > clip.rexx <<'REXX'
call RxFuncAdd 'Tolvane', 'Tolvanes', 'Tolvane'
call Tolvane 'LOAD'
parse arg step
select
  when step = 'unreadable' then do
    fails = check('query', 'Error opening the clipboard', RxQueryClipboardText())
    fails = fails + check('append', 'Error opening the clipboard', RxAppendClipboardText('A'))
  end
  when step = 'set' then do
    fails = check('set', 'Clipboard Set', RxSetClipboardText('B'))
    fails = fails + check('append', 'B', RxAppendClipboardText('C'))
    fails = fails + check('query', 'BC', RxQueryClipboardText())
  end
end
exit fails > 0
REXX
export XDG_RUNTIME_DIR=$PWD/xdg
timeout 60 $REGINA "$PWD/clip.rexx" unreadable || { echo "FAIL clipboard a FIFO (status $?)"; fails=1; }
[ -p xdg/tolvanes/clipboard ] || { echo "FAIL the FIFO was replaced by a failed append"; fails=1; }
timeout 60 $REGINA "$PWD/clip.rexx" set || { echo "FAIL clipboard set over a FIFO"; fails=1; }
chown nobody xdg/tolvanes/clipboard
timeout 60 $REGINA "$PWD/clip.rexx" unreadable || { echo "FAIL clipboard of another user (status $?)"; fails=1; }
exit $fails
