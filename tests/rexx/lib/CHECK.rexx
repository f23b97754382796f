/* check(label, expected, got): one row of a test table. Prints both texts and
   returns 1 when they differ, so a script can add up its failures. */
parse arg label, expected, got
if expected == got then do
  say 'ok   ' label
  return 0
end
say 'FAIL ' label
say '       expected:' c2x(expected) '"'expected'"'
say '       got:     ' c2x(got) '"'got'"'
return 1
