# The table tool refuses what would make a wrong table: a name given twice, and a program
# with a zero byte (its text would end there).
tvres=$TV_BUILD/tools/tvres
fails=0
echo "say 1" > a.rexx
printf 'say 1\0say 2\n' > zero.rexx
expect_refusal() {
  if "$tvres" -o out.c "$@" 2>/dev/null; then echo "FAIL  accepted: $*"; fails=1; else echo "ok    refused: $*"; fi
}
expect_refusal a.rexx A=a.rexx
expect_refusal zero.rexx
expect_refusal -r 65535:7=a.rexx
expect_refusal -o
if "$tvres" -o out.c a.rexx B=a.rexx -r 7:1=a.rexx && grep -q 'TvResourceTable = {0x53525654u, 1u, 5u' out.c; then
  echo "ok    two programs and one raw resource make five entries"
else
  echo "FAIL  the table of two programs and one raw resource"; fails=1
fi
rm -f a.rexx zero.rexx out.c
exit $fails
