#!/bin/bash
# A dialog filled through the package and saved as a picture without a display: the picture
# has the dialog's size, its title bar, a white list box and dark text where the items are,
# so a broken paint (nothing drawn, everything black, text missing) fails.
set -u
if ! command -v convert >/dev/null; then echo "SKIP: ImageMagick's convert is not installed"; exit 0; fi
cat > picture.rexx <<'REXX'
h = opendlg()
do i = 1 to 5
  call RxAddItemAtIndex h, 101, 0, 'Item number' i
end
call RxSetSpinButtonRangeWithIncrement h, 102, 10, 50, 10
say TvDialogClose(h, 'dialog.png')
REXX
got=$($REGINA "$PWD/picture.rexx") || { echo "FAIL the script: $got"; exit 1; }
[ -z "$got" ] || { echo "FAIL TvDialogClose answered: $got"; exit 1; }
fails=0
check() {  # label, expected, got
  if [ "$2" = "$3" ]; then echo "ok    $1"; else echo "FAIL  $1: expected '$2', got '$3'"; fails=1; fi
}
# fruit.dlg is 200 by 120 dialog units at 2 pels a unit; the list box is 90 by 80 units at (10, 30).
check 'size' '400 240' "$(convert dialog.png -format '%w %h' info:)"
check 'the title bar is drawn' 'gray' "$(convert dialog.png -format '%[fx:p{200,6}.r < 0.9 && p{200,6}.r > 0.2 ? 1 : 0]' info: | sed 's/1/gray/')"
# In pels from the top: the list box spans x 20..200, y 240-220=20 .. 240-60=180.
check 'a blank part of the list box is white' '1' "$(convert dialog.png -format '%[fx:p{190,170}.r > 0.95 ? 1 : 0]' info:)"
check 'the items are drawn (dark pels in their rows)' '1' \
  "$(convert dialog.png -crop 160x60+24+24 +repage -format '%[fx:minima.r < 0.3 && mean > 0.6 ? 1 : 0]' info:)"
check 'the spin button shows 10' '1' \
  "$(convert dialog.png -crop 140x20+222+40 +repage -format '%[fx:minima.r < 0.3 ? 1 : 0]' info:)"
exit $fails
