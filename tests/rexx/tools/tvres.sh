# The table tool refuses what would make a wrong table: a name given twice, and a program
# with a zero byte (its text would end there); images that are not what their option says,
# a dialog template with a fault (named with its line), and a resource given twice.
tvres=$TV_BUILD/tools/tvres
fixtures=$TV_SOURCE/tests/modules
fails=0
echo "say 1" > a.rexx
printf 'say 1\0say 2\n' > zero.rexx
printf 'DLGTEMPLATE 5\nBEGIN\n  DIALOG "t", 5, 0, 0, 9, 9\n  BEGIN\n    LISTBOX 6 0, 0, 9, 9\n  END\nEND\n' > bad.dlg
expect_refusal() {
  want=$1
  shift
  if "$tvres" -o out.c "$@" 2>err.txt; then
    echo "FAIL  accepted: $*"; fails=1
  elif [ -n "$want" ] && ! grep -qF -- "$want" err.txt; then
    echo "FAIL  refused without \"$want\": $* ($(cat err.txt))"; fails=1
  else
    echo "ok    refused: $*"
  fi
}
expect_refusal "" a.rexx A=a.rexx
expect_refusal "" zero.rexx
expect_refusal "" -r 65535:7=a.rexx
expect_refusal "" -o
expect_refusal "not an ICO or PNG file" -i 1=a.rexx
expect_refusal "not an ICO or PNG file" -i 1="$fixtures/tiles.bmp"
expect_refusal "not a BMP or PNG file" -b 1="$fixtures/dot.ico"
expect_refusal "bad id" -b 0="$fixtures/tiles.bmp"
expect_refusal "bad id" -i 65536="$fixtures/dot.ico"
expect_refusal "bad.dlg: line 5: expected ','" -d bad.dlg
expect_refusal "resource 2:1 is given twice" -b 1="$fixtures/tiles.bmp" -b 1="$fixtures/red.png"
expect_refusal "resource 4:200 is given twice" -d "$fixtures/dialogs.dlg" -d "$fixtures/dialogs.dlg"
expect_refusal "cannot read" -d absent.dlg
if "$tvres" -o out.c a.rexx B=a.rexx -r 7:1=a.rexx && grep -q 'TvResourceTable = {0x53525654u, 1u, 5u' out.c; then
  echo "ok    two programs and one raw resource make five entries"
else
  echo "FAIL  the table of two programs and one raw resource"; fails=1
fi
# One dialog file of two templates: two entries, its text written once.
if "$tvres" -o out.c -d "$fixtures/dialogs.dlg" -i 1="$fixtures/dot.ico" -b 1="$fixtures/red.png" &&
   grep -q 'TvResourceTable = {0x53525654u, 1u, 4u' out.c &&
   grep -q '{4u, 200u, [0-9]*u, 0, r0}' out.c && grep -q '{4u, 300u, [0-9]*u, 0, r0}' out.c; then
  echo "ok    two templates of one file share its text; an icon and a bitmap"
else
  echo "FAIL  the table of a dialog file, an icon and a bitmap"; fails=1
fi
rm -f a.rexx zero.rexx bad.dlg out.c err.txt
exit $fails
