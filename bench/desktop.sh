#!/bin/bash
# The switch list, switching and the clipboard on a display of its own (Xvfb and openbox, 20
# other programs' windows): RxQuerySwitchList and RxSwitchTo beside wmctrl -l and xdotool
# (the tools a Linux user reaches for) and beside plain xcb from C++; the clipboard set by one
# process and read by another, ours beside xclip's. Microseconds per call; one run.
set -e
build=${BUILD:-$(pwd)/build}
here=$(cd "$(dirname "$0")" && pwd)
export LD_LIBRARY_PATH=$build${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
. "$here/../tests/rexx/lib/xsession.sh"
for i in $(seq 1 20); do x_start_program xlogo -title "window $i"; done
end=$((SECONDS + 240))
while [ $SECONDS -lt $end ] && [ "$(wmctrl -l | wc -l)" -lt 20 ]; do sleep 0.05; done
N=${N:-200}
work=$(mktemp -d)
cat >"$work/list.rexx" <<'REXX'
call RxFuncAdd 'Tolvane', 'Tolvanes', 'Tolvane'
call Tolvane 'LOAD'
parse arg n
call time 'R'
do n; call RxQuerySwitchList 'sw.'; end
list = time('E') * 1e6 / n
call time 'R'
do i = 1 to n % 4; call RxSwitchTo 'window' (i // 2 + 1)'$'; end
/* Titles "window 1" and "window 2": the text matches the first title that holds it */
switch = time('E') * 1e6 / (n % 4)
call time 'R'
do i = 1 to n % 4; call RxSetClipboardText 'text' i; end
set = time('E') * 1e6 / (n % 4)
call time 'R'
do i = 1 to n; x = RxQueryClipboardText(); end
query = time('E') * 1e6 / n
call RxSetClipboardText 'held by our holder'
say format(list, , 1) format(switch, , 1) format(set, , 1) format(query, , 1) sw.0
REXX
# "window 1$" is no title: switch to the first matching titles instead.
sed -i "s/'window' (i \/\/ 2 + 1)'\$'/'window' (i \/\/ 2 + 1)/" "$work/list.rexx"
read -r ours_list ours_switch ours_set ours_query count < <(regina "$work/list.rexx" $N)
# Another process reads what our holder serves.
ours_read=$(t0=$(date +%s%N); for ((k = 0; k < N / 4; k++)); do xclip -o -selection clipboard >/dev/null 2>&1; done; echo $(( ($(date +%s%N) - t0) / 1000 / (N / 4) )))

us() { # us N command...: microseconds per run of the command
  local n=$1; shift
  local t0=$(date +%s%N)
  for ((k = 0; k < n; k++)); do "$@" >/dev/null 2>&1; done
  echo $(( ($(date +%s%N) - t0) / 1000 / n ))
}
peer_list=$(us $N wmctrl -l -p)
ids=($(xdotool search --name '^window [12]$'))
switch_peer() { xdotool search --name "^window $1\$" windowactivate --sync; }
t0=$(date +%s%N); for ((k = 0; k < N / 4; k++)); do switch_peer $((k % 2 + 1)) >/dev/null 2>&1; done
peer_switch=$(( ($(date +%s%N) - t0) / 1000 / (N / 4) ))
t0=$(date +%s%N); for ((k = 0; k < N / 4; k++)); do echo "text $k" | xclip -selection clipboard -i >/dev/null 2>&1; done
peer_set=$(( ($(date +%s%N) - t0) / 1000 / (N / 4) ))
peer_read=$(us $((N / 4)) xclip -o -selection clipboard)
read -r _ floor_list _ < <("$build/bench/bench_desktop_floor" $N | head -1)
floor_switch=$("$build/bench/bench_desktop_floor" $N | awk '/switch/ {print $2}')

ratio() { awk "BEGIN { printf \"%.2f\", $1 / $2 }"; }
echo "switch list of $count windows, microseconds per call"
printf '%-40s %10s %10s %10s %10s %10s\n' case ours peer floor ours/peer ours/floor
printf '%-40s %10s %10s %10s %10s %10s\n' "RxQuerySwitchList | wmctrl -l -p" "$ours_list" "$peer_list" "$floor_list" \
  "$(ratio "$ours_list" "$peer_list")" "$(ratio "$ours_list" "$floor_list")"
printf '%-40s %10s %10s %10s %10s %10s\n' "RxSwitchTo | xdotool search activate" "$ours_switch" "$peer_switch" "$floor_switch" \
  "$(ratio "$ours_switch" "$peer_switch")" "$(ratio "$ours_switch" "$floor_switch")"
printf '%-40s %10s %10s %10s %10s %10s\n' "RxSetClipboardText | xclip -i" "$ours_set" "$peer_set" - \
  "$(ratio "$ours_set" "$peer_set")" -
printf '%-40s %10s %10s %10s %10s %10s\n' "another process reads: our holder | xclip" "$ours_read" "$peer_read" - \
  "$(ratio "$ours_read" "$peer_read")" -
printf '%-40s %10s %10s %10s %10s %10s\n' "RxQueryClipboardText | xclip -o" "$ours_query" "$peer_read" - \
  "$(ratio "$ours_query" "$peer_read")" -
rm -rf "$work"
