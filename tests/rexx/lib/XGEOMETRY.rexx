/* xgeometry(xid): "x y width height" of an X window on the screen, as xwininfo gives it
   (its upper left corner from the screen's upper left); '' for no such window. */
parse arg xid
address system 'unset LD_PRELOAD; xwininfo -id' xid '2>/dev/null' with output stem g.
x = ''; y = ''; w = ''; h = ''
do i = 1 to g.0
  parse var g.i key ':' val
  select
    when strip(key) == 'Absolute upper-left X' then x = strip(val)
    when strip(key) == 'Absolute upper-left Y' then y = strip(val)
    when strip(key) == 'Width' then w = strip(val)
    when strip(key) == 'Height' then h = strip(val)
    otherwise nop
  end
end
if h == '' then return ''
return x y w h
