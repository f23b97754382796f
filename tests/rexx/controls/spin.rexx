/* Spin buttons: values from a stem, a numeric range with a step, a character range. */
fails = 0
h = opendlg()
call probe
spin = TvProbeChild(h, 102)

/* arguments after the window and id | the values after the call */
num.1 = '1, 10, 3|1|4|7|10'
num.2 = '1, 9, 3|1|4|7'
num.3 = '-5, 5, 5|-5|0|5'
num.4 = '7, 7, 1|7'
num.5 = '65537, 3, 1|1|2|3'
num.6 = '-32768, -32766, 1|-32768|-32767|-32766'
num.0 = 6
do i = 1 to num.0
  parse var num.i args '|' want
  interpret 'call RxSetSpinButtonRangeWithIncrement h, 102,' args
  fails = fails + check('range' args, want, TvProbeSpinValues(spin))
end
fails = fails + check('the first value is shown', -32768, RxWindowQueryText(h, 102))
/* a step below 1, a low above the high, too many values: 40 and the values stay */
call RxSetSpinButtonRangeWithIncrement h, 102, 1, 3, 1
refused.1 = '1, 10, 0'
refused.2 = '1, 10, -2'
refused.3 = '10, 1, 1'
refused.4 = '1, 5000, 1'
refused.5 = '1, 10, 65536'
refused.0 = 5
do i = 1 to refused.0
  fails = fails + check('range' refused.i 'refused', 40, try('RxSetSpinButtonRangeWithIncrement('h', 102,' refused.i')'))
end
fails = fails + check('  and the values stay', '1|2|3', TvProbeSpinValues(spin))
fails = fails + check('4096 values are fine', 0, try('RxSetSpinButtonRangeWithIncrement('h', 102, 1, 4096, 1)'))

chr.1 = 'A, E|A|B|C|D|E'
chr.2 = '"Apple", "Egg"|A|B|C|D|E'
chr.3 = '"x", "x"|x'
chr.4 = 'B, A|'
chr.5 = 'Z, A|'
chr.0 = 5
do i = 1 to chr.0
  parse var chr.i args '|' want
  interpret 'call RxSetSpinButtonCharRange h, 102,' args
  fails = fails + check('characters' args, want, TvProbeSpinValues(spin))
end
fails = fails + check('no values: the text is empty', '', RxWindowQueryText(h, 102))

drop v.
v.0 = 3; v.1 = 'red'; v.3 = 'blue'
call RxSetSpinButtonRangeFromStem h, 102, 'v.'
fails = fails + check('from a stem, an unset element as its name', 'red|V.2|blue', TvProbeSpinValues(spin))
do w = 1 to 2
  v.0 = word('0 x', w)
  call RxSetSpinButtonRangeFromStem h, 102, 'v.'
  fails = fails + check('count' v.0 'gives no values', '', TvProbeSpinValues(spin))
end
v.0 = 4097
fails = fails + check('4097 values refused', 40, tryhere('RxSetSpinButtonRangeFromStem h, 102, "v."'))
v.0 = -1
fails = fails + check('a count of -1 (65535 as 16 bits) refused', 40, tryhere('RxSetSpinButtonRangeFromStem h, 102, "v."'))
/* counts whose low 16 bits are small are still too many */
do c = 1 to 4
  v.0 = word('65539 65536 65537 4294967299', c)
  fails = fails + check('a count of' v.0 'refused', 40, tryhere('RxSetSpinButtonRangeFromStem h, 102, "v."'))
end
v.0 = 4096
fails = fails + check('4096 values taken', 0, tryhere('RxSetSpinButtonRangeFromStem h, 102, "v."'))

/* a handle that names no window: the stem form passes, the others answer 40 */
v.0 = 1
fails = fails + check('stem form, no window', 0, try('RxSetSpinButtonRangeFromStem(12345, , "v.")'))
fails = fails + check('range form, no window', 40, try('RxSetSpinButtonRangeWithIncrement(12345, , 1, 2, 1)'))
fails = fails + check('character form, no window', 40, try('RxSetSpinButtonCharRange(12345, , "a", "b")'))
bad.1 = 'RxSetSpinButtonRangeWithIncrement('h', 102, 1, 2)'
bad.2 = 'RxSetSpinButtonCharRange('h', 102, "a", "")'
bad.3 = 'RxSetSpinButtonRangeFromStem('h', 102)'
bad.0 = 3
do i = 1 to bad.0
  fails = fails + check(bad.i, 40, try(bad.i))
end
call TvDialogClose h
if fails > 0 then exit 1
say 'all passed'
exit 0

/* tryhere(call): as try(), but the call sees this program's variables */
tryhere:
  signal on syntax name tryhere_caught
  interpret 'call' arg(1)
  return 0
tryhere_caught:
  return rc
