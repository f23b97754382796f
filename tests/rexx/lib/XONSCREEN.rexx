/* xonscreen(xid, screen height): a frame as the layer gives it, "x y cx cy" from the lower
   left of the screen, read off the screen: the X window and the window manager's extents
   around it. '' while the window manager has told no extents. */
parse arg xid, sh
address system 'unset LD_PRELOAD; xprop -id' xid '_NET_FRAME_EXTENTS' with output stem o.
if o.0 = 0 then return ''
parse var o.1 '=' el ',' er ',' et ',' eb
if \datatype(strip(eb), 'W') then return ''
parse value xgeometry(xid) with ax ay aw ah
if ah == '' then return ''
return (ax - el) (sh - (ay - et) - (ah + et + eb)) (aw + el + er) (ah + et + eb)
