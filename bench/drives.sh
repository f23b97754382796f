#!/bin/bash
# Drives, paths and names: our functions beside regutil's where it has the same job, and
# the plain C++ floor (bench_drives_floor), per call and as ratios. Run by bench/run.sh.
set -e
build=${BUILD:-$(pwd)/build}
n=${N:-20000}
export LD_LIBRARY_PATH=$build${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
script=$(mktemp --suffix=.rexx)
trap 'rm -f "$script"' EXIT
cat > "$script" <<'REXX'
parse arg n
call rxfuncadd 'Tolvane', 'Tolvanes', 'Tolvane'
call Tolvane 'LOAD'
call rxfuncadd 'SysFileTree', 'regutil', 'SysFileTree'
call rxfuncadd 'SysSearchPath', 'regutil', 'SysSearchPath'
call value 'TV_BENCH_PATH', '/usr/local/bin:/usr/bin', 'ENVIRONMENT'
call time 'R'; do n; x = RxFileExists('/etc/passwd'); end; say 'exists ours' time('R') * 1e6 / n
call time 'R'; do n; call SysFileTree '/etc/passwd', 's.', 'FO'; end; say 'exists peer' time('R') * 1e6 / n
call time 'R'; do n; x = RxFileExists('C:\ETC\PASSWD'); end; say 'exists_case ours' time('R') * 1e6 / n
call time 'R'; do n; x = RxFileExists('/etc/*.conf'); end; say 'wildcard ours' time('R') * 1e6 / n
call time 'R'; do n; call SysFileTree '/etc/*.conf', 's.', 'FO'; end; say 'wildcard peer' time('R') * 1e6 / n
call time 'R'; do n; x = RxSearchPath('/usr/local/bin;/usr/bin', 'ls'); end; say 'search ours' time('R') * 1e6 / n
call time 'R'; do n; x = SysSearchPath('TV_BENCH_PATH', 'ls'); end; say 'search peer' time('R') * 1e6 / n
call time 'R'; do n; x = RxMatchWildCard('report.txt', '*.bak'); end; say 'editname ours' time('R') * 1e6 / n
call time 'R'; do n; x = 1; end; say 'loop ours' time('R') * 1e6 / n
REXX
cd "$(mktemp -d)"
{ regina "$script" "$n"; "$build/bench/bench_drives_floor" "$n" | sed 's/^\([a-z_]*\) /\1 floor /'; } |
awk '
  { t[$1 "," $2] = $3; if (!($1 in seen)) { seen[$1] = 1; order[++k] = $1 } }
  END {
    printf "%-12s %10s %10s %10s %10s %10s\n", "us/call", "ours", "regutil", "floor", "ours/peer", "ours/floor"
    for (i = 1; i <= k; i++) {
      c = order[i]; if (c == "loop") continue
      o = t[c ",ours"]; p = t[c ",peer"]; f = t[c ",floor"]
      printf "%-12s %10.2f %10s %10.3f %10s %10s\n", c, o, (p == "" ? "-" : sprintf("%.2f", p)), f,
        (p == "" ? "-" : sprintf("%.2f", o / p)), (f > 0 ? sprintf("%.0f", o / f) : "-")
    }
    printf "(an empty REXX loop step costs %.2f us, in ours and the peer alike)\n", t["loop,ours"]
  }'
