#!/bin/bash
# Drives, paths and names: our functions beside regutil's where it has the same job, and
# the plain C++ floor (bench_drives_floor), per call and as ratios. Run by bench/run.sh.
set -e
build=${BUILD:-$(pwd)/build}
n=${N:-20000}
export LD_LIBRARY_PATH=$build${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
script=$(mktemp --suffix=.rexx)
# 20 folders, the name in the last; a deep name whose folder exists but holds no such file.
fixture=$(mktemp -d)
trap 'rm -f "$script"; rm -rf "$fixture"' EXIT
list20=""
for i in $(seq -w 1 20); do mkdir -p "$fixture/f$i"; list20="$list20${list20:+;}$fixture/f$i"; done
: > "$fixture/f20/target"
mkdir -p "$fixture/a/b/c/d"
touch -d '2020-01-01' "$fixture"/f* "$fixture/a/b/c/d"
# regutil's SysSearchPath reads its list from the environment, separated by colons.
export TV_BENCH_LIST20=$list20 TV_BENCH_PEER20=${list20//;/:} TV_BENCH_DEEP=$fixture/a/b/c/d/missing.txt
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
list20 = value('TV_BENCH_LIST20', , 'ENVIRONMENT')
deep = value('TV_BENCH_DEEP', , 'ENVIRONMENT')
call time 'R'; do n; x = RxSearchPath(list20, 'target'); end; say 'search20 ours' time('R') * 1e6 / n
call time 'R'; do n; x = SysSearchPath('TV_BENCH_PEER20', 'target'); end; say 'search20 peer' time('R') * 1e6 / n
call time 'R'; do n; x = RxSearchPath(list20, 'absent'); end; say 'search20miss ours' time('R') * 1e6 / n
call time 'R'; do n; x = SysSearchPath('TV_BENCH_PEER20', 'absent'); end; say 'search20miss peer' time('R') * 1e6 / n
call time 'R'; do n; x = RxFileExists(deep); end; say 'missing ours' time('R') * 1e6 / n
call time 'R'; do n; x = stream(deep, 'c', 'query exists'); end; say 'missing peer' time('R') * 1e6 / n
call time 'R'; do n; x = stream('/etc/passwd', 'c', 'query exists'); end; say 'exists_stream ours' time('R') * 1e6 / n
call time 'R'; do n; x = RxMatchWildCard('report.txt', '*.bak'); end; say 'editname ours' time('R') * 1e6 / n
call time 'R'; do n; x = 1; end; say 'loop ours' time('R') * 1e6 / n
REXX
cd "$(mktemp -d)"
touch -d '2020-01-01' .  # a folder changed a moment ago has its listing read afresh
{ regina "$script" "$n"; "$build/bench/bench_drives_floor" "$n" "$fixture" | sed 's/^\([a-z_0-9]*\) /\1 floor /'; } |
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
    printf "peers: regutil SysFileTree/SysSearchPath; for missing, REXX stream(name, c, query exists)\n"
    printf "exists_stream is stream(/etc/passwd, c, query exists), for scale\n"
  }'
