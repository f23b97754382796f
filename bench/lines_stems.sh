#!/bin/bash
# Lines and stems: RxRead, RxWrite, RxLineCount, RxSort, RxStemCopy and RxVarDump on 10^6
# items (the dump on 10^5 variables; writebig is RxWrite of 300 items of 1 MB), beside regutil's functions for the same job, a plain
# REXX loop, plain C++ and the variable pool alone. Each REXX job runs in a process of its
# own (lines_stems/job.rexx), timed inside the script around the one call.
#   BUILD=<build folder> bash bench/lines_stems.sh
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=${BUILD:-$here/../build}
export LD_LIBRARY_PATH=$build${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
"$build/bench/bench_lines_stems_floor" gen "$data"
declare -A floor
while read -r name secs; do floor[$name]=$secs; done < <("$build/bench/bench_lines_stems_floor" floor "$data")
floor[cpp.count]=$( { TIMEFORMAT=%R; time wc -l "$data/lines.txt" >/dev/null; } 2>&1 )

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'); $(date -u +%F)"
echo "pool alone, 10^6 items: set ${floor[pool.set]} s, fetch ${floor[pool.fetch]} s, scan ${floor[pool.scan]} s"
printf '%-9s %9s %9s %9s %9s %9s  %-22s %s\n' job ours regutil loop 'c++' floor \
  'ours/regutil/loop/c++' 'ours/floor'
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b == "" || b == "n/a" || b + 0 == 0) print "-"; else printf "%.2f", a / b }'; }
for work in sort sortcols read write writebig count copy dump; do
  declare -A t=() mem=()
  for who in ours regutil loop; do
    line=$(cd "$data" && regina "$here/lines_stems/job.rexx" $work $who "$data")
    if [ "$line" = n/a ]; then t[$who]=n/a; continue; fi
    read -r secs base peak <<<"$line"
    t[$who]=$secs
    mem[$who]="$(( base / 1024 ))+$(( (peak - base) / 1024 )) MB"
  done
  cpp=${floor[cpp.$work]:-n/a}
  # What the job costs at best: the C++ work plus the pool requests it must make.
  case $work in
    sort|sortcols) pool=$(awk -v f="${floor[pool.fetch]}" -v s="${floor[pool.set]}" 'BEGIN{print f+s}') ;;
    read) pool=${floor[pool.set]} ;;
    write) pool=${floor[pool.fetch]} ;;
    writebig) pool=0 ;;  # 300 fetches
    copy) pool=$(awk -v f="${floor[pool.scan]}" -v s="${floor[pool.set]}" 'BEGIN{print f+s}') ;;
    dump) pool=$(awk -v f="${floor[pool.scan]}" -v s="${floor[pool.set]}" 'BEGIN{print (f+2*s)/10}') ;;
    *) pool=0 ;;
  esac
  best=$(awk -v c="$cpp" -v p="$pool" 'BEGIN{ if (c == "n/a") c = 0; print c + p }')
  printf '%-9s %9s %9s %9s %9s %9s  %-22s %s\n' $work "${t[ours]}" "${t[regutil]}" "${t[loop]}" \
    "$cpp" "$best" "$(ratio ${t[ours]} ${t[regutil]})/$(ratio ${t[ours]} ${t[loop]})/$(ratio ${t[ours]} $cpp)" \
    "$(ratio ${t[ours]} $best)"
  echo "          memory, stem+peak over it: ours ${mem[ours]:--}, regutil ${mem[regutil]:--}, loop ${mem[loop]:--}"
done
