#!/bin/bash
# Icons and bitmaps from the example module tvdemo.so (in the build folder, which the
# library path holds): a frame's icon, a bitmap stretched over a control, icon buttons.
set -u
cat > icons.rexx <<'REXX'
fails = 0
h = opendlg()
h2 = opendlg()
call probe
WM_QUERYICON = 72
lb = TvProbeChild(h, 101)

fails = fails + check('icon from a module', '', RxSetIcon(h, 'tvdemo', 1))
icon = TvProbeSend(h, WM_QUERYICON)
fails = fails + check('  the frame has it', 1, icon \= 0)
fails = fails + check('icon by handle', '', RxSetIcon(h2, icon))
fails = fails + check('  the same icon', icon, TvProbeSend(h2, WM_QUERYICON))
fails = fails + check('a module that is not there', 'Error loading icon from DLL', RxSetIcon(h, 'nosuchmodule', 1))
fails = fails + check('an id the module lacks', 'Error loading icon from DLL', RxSetIcon(h, 'tvdemo', 99))
fails = fails + check('no window: 40 before any module', 40, try('RxSetIcon(12345, "nosuchmodule", 1)'))
fails = fails + check('two arguments, one empty', 40, try('RxSetIcon('h', "")'))

fails = fails + check('bitmap on a control', '', RxDrawBitmap(h, 101, 'tvdemo', 1))
fails = fails + check('bitmap on the window itself (?HWND, empty id)', '', RxDrawBitmap('?HWND'd2x(lb), '', 'tvdemo', 1))
fails = fails + check('a bitmap the module lacks', 'Error loading Bitmap from DLL', RxDrawBitmap(h, 101, 'tvdemo', 42))
fails = fails + check('three arguments, the id empty', 40, try('RxDrawBitmap('h', "", 5)'))
fails = fails + check('an id that names no child', 40, try('RxDrawBitmap('h', 999, "tvdemo", 1)'))
fails = fails + check('save the picture', '', TvDialogClose(h2, 'icons.png'))

fails = fails + check('a button becomes an icon button', '', RxMorphButtonToIcon(h, 1, 'tvdemo', 1))
fails = fails + check('  by handle', '', RxMorphButtonToIcon(h, 2, icon))
fails = fails + check('a module that cannot be loaded (-3)', 40, try('RxMorphButtonToIcon('h', 1, "nosuchmodule", 1)'))
fails = fails + check('an icon the module lacks (-2)', 40, try('RxMorphButtonToIcon('h', 1, "tvdemo", 77)'))
fails = fails + check('NULL: the executable, which has none (-2)', 40, try('RxMorphButtonToIcon('h', 1, "null", 1)'))
fails = fails + check('four arguments, the last empty', 40, try('RxMorphButtonToIcon('h', 1, "tvdemo", "")'))
fails = fails + check('no such control', 40, try('RxMorphButtonToIcon('h', 999, 5)'))
fails = fails + check('save the picture', '', TvDialogClose(h, 'bitmap.png'))
if fails > 0 then exit 1
say 'all passed'
REXX
$REGINA "$PWD/icons.rexx" || exit 1
# The return codes -3 and -2 reach the script as incorrect calls; the pictures must show
# the bitmap where the list box was and the icon on the first button.
[ -s bitmap.png ] && [ -s icons.png ] || { echo "FAIL no pictures"; exit 1; }
echo "ok    pictures saved"
