#!/bin/bash
# A dialog on displays of other resolutions: the resource database's Xft.dpi (as xrdb sets it
# on the root window), else the screen's size in pels and millimetres (this server says 192
# pels an inch), scale the dialog and its fonts. 96 is the look without a display; 192 is
# twice it on both sides, the frame on the screen as much as the picture the layer keeps,
# and its text twice as tall and as wide.
X_SCREEN_ARGS="-screen 0 1024x768x24 -dpi 192"
. "$TV_SOURCE/tests/rexx/lib/xsession.sh"
cat >show.rexx <<'REXX'
parse arg name
h = opendlg()
do i = 1 to 8; call RxAddItemAtIndex h, 101, 0, 'Fruit number' i; end
call RxFuncAdd 'TvProbePos', 'TolvanesProbe', 'TvProbePos'
parse value TvProbePos(h) with . . cx cy
address system 'bash "'value('PWD', , 'ENVIRONMENT')'/grab.sh"' name cx'x'cy
call TvDialogClose h, name'.png'
REXX
cat >grab.sh <<'SH'
unset LD_PRELOAD  # the sanitizer build preloads its runtime into regina, not into the tools
xid=$(timeout 240 xdotool search --sync --onlyvisible --name '^Fruit$' | head -1)
# The whole frame on the screen: the X window and the decoration's extents around it (which
# keep their size at any resolution), once the window manager has told them and the X window
# has taken the size the frame asks for (a window manager that answers late has the window
# show at a guess first). Up to four minutes: a busy machine may take its time.
end=$((SECONDS + 240))
while :; do
  ext=$(xprop -id "$xid" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p')
  xwininfo -id "$xid" | awk -v ext="${ext//,/ }" 'BEGIN { split(ext, e, " ") }
    /Width:/ { w = $2 } /Height:/ { h = $2 } END { print w + e[1] + e[2] "x" h + e[3] + e[4] }' >"$1-x.txt"
  { [ -n "$ext" ] && [ "$(cat "$1-x.txt")" = "$2" ]; } || [ $SECONDS -ge $end ] && break
  sleep 0.05
done
# What it shows, for a person to look at, once painted (more than the plain background).
while :; do
  import -window "$xid" "$1-x.png" 2>/dev/null
  [ -s "$1-x.png" ] && [ "$(convert "$1-x.png" -format '%[fx:standard_deviation > 0]' info:)" = 1 ] && break
  [ $SECONDS -ge $end ] && break
  sleep 0.1
done
SH

# The size of the dark pels of the static text "Pick one" (units 110, 70, 80 by 10 of
# fruit.dlg) in a picture of the dialog at `scale` (quarters), as WIDTHxHEIGHT.
text_box() {
  local png=$1 q=$2 h x y w hh
  h=$(identify -format '%h' "$png")
  x=$(( (110 * 2 * q + 2) / 4 )); w=$(( (190 * 2 * q + 2) / 4 - x ))
  y=$(( h - (80 * 2 * q + 2) / 4 )); hh=$(( (80 * 2 * q + 2) / 4 - (70 * 2 * q + 2) / 4 ))
  convert "$png" -crop "${w}x${hh}+${x}+${y}" +repage -threshold 50% -trim -format '%wx%h' info:
}
# Whether a is within `slack` of b times the scale (quarters).
near() { awk -v a="$1" -v b="$2" -v q="$3" -v s="$4" 'BEGIN { d = a - b * q / 4; exit !(d <= s && d >= -s) }'; }

fails=0
# name | what the resource database holds ('-': no database) | the scale in quarters
cases=(
  "db96|Xft.dpi:	96|4"
  "db192|Xft.dpi:	192|8"
  "db144|Xft.dpi:	144|6"
  "db120|Xft.dpi:	120|5"
  "spaced|! a comment
Xft.antialias:	1
  Xft.dpi :  192.4  |8"
  "small|Xft.dpi:	48|4"
  "screen|-|8"
  "notanumber|Xft.dpi:	lots|8"
)
ref=""
for c in "${cases[@]}"; do
  IFS='|' read -r -d '' name db q <<<"$c" || true
  q=${q%$'\n'}
  if [ "$db" = - ]; then xprop -root -remove RESOURCE_MANAGER
  else xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "$db"; fi
  $REGINA "$PWD/show.rexx" "$name" || { echo "FAIL  $name: the dialog did not open"; fails=1; continue; }
  pic=$(identify -format '%wx%h' "$name.png" 2>/dev/null)
  win=$(cat "$name-x.txt" 2>/dev/null)
  text=$(text_box "$name.png" "$q")
  if [ -z "$ref" ]; then
    ref=1 refpic=$pic refwin=$win reftext=$text
    echo "ok    $name: the picture $pic, the window $win, the text $text (the sizes at a scale of 1)"
    continue
  fi
  ok=1
  # Sizes within two pels; the text, whose glyphs are hinted to whole pels at each size,
  # within three.
  for pair in "$pic:$refpic:2" "$win:$refwin:2" "$text:$reftext:3"; do
    IFS=: read -r got want slack <<<"$pair"
    near "${got%x*}" "${want%x*}" "$q" "$slack" && near "${got#*x}" "${want#*x}" "$q" "$slack" || ok=0
  done
  if [ $ok = 1 ]; then echo "ok    $name: scale $q/4: the picture $pic, the window $win, the text $text"
  else
    echo "FAIL  $name: at a scale of $q/4 of the picture $refpic, the window $refwin, the text $reftext:"
    echo "      got the picture $pic, the window $win, the text $text"
    fails=1
  fi
done
# What the display shows at 192 pels an inch, for a person to look at.
[ -n "${TV_BUILD:-}" ] && cp db192-x.png "$TV_BUILD/dialog-192dpi.png"
exit $fails
