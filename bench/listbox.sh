#!/bin/bash
# List boxes from a script: 10^5 RxAddItemAtIndex appends and sorted inserts into a dialog's
# list box, and RxListBoxFromStem / RxListBoxToStem of 10^5 items, beside the floor (C++
# sending the same messages to the same kind of user-interface thread, bench_listbox_floor)
# and beside as many calls of an empty package function. regutil has no list boxes.
set -e
build=${BUILD:-$(pwd)/build}
here=$(cd "$(dirname "$0")" && pwd)
export LD_LIBRARY_PATH=$build${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$build/bench/bench_listbox_floor" "$here/listbox/bench.dlg" > floor.txt
regina "$here/listbox/job.rexx" "$here/listbox/bench.dlg" > ours.txt
awk 'NR == FNR { floor[$1] = $2; next }
     $1 == "empty" { empty = $2; next }
     { ours[$1] = $2; order[++n] = $1 }
     END {
       printf "list box from a script, 100,000 items, seconds (best of three)\n"
       printf "%-10s %9s %9s %9s %11s %13s\n", "", "ours", "floor", "empty", "ours/floor", "(ours-empty)/floor"
       for (i = 1; i <= n; i++) {
         k = order[i]
         printf "%-10s %9.3f %9.3f %9.3f %11.2f %13.2f\n", k, ours[k], floor[k], empty, ours[k] / floor[k], (ours[k] - empty) / floor[k]
       }
     }' floor.txt ours.txt
