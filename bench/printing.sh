#!/bin/bash
# Printing: RxQueueWriteStem to the embedded PDF queue of 10^4 and 10^5 lines of 80 ASCII
# characters, and of 10^4 lines of Greek (54 characters) and of CJK (6 digits and 29 Chinese
# and Japanese characters, 64 columns), beside texttopdf (the CUPS filter `lp file.txt` runs)
# on the same text, paps (which lays text out with pango; it writes PostScript) on 10^4 ASCII
# lines, and the floor (C++ writing the same ASCII pages with the printer's PDF writer and
# nothing else). Then RxQueueList with 20 CUPS queues of a private cupsd beside
# `lpstat -p -d`, 20 calls each.
#   BUILD=<build folder> bash bench/printing.sh
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=${BUILD:-$here/../build}
if [ -z "${TV_IN_PIDNS:-}" ] && unshare -p -f --mount-proc true 2>/dev/null; then
  TV_IN_PIDNS=1 exec unshare -p -f --mount-proc bash "$0" "$@"
fi
export LD_LIBRARY_PATH=$build${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
data=$(mktemp -d)
cupsd_pid=
stop() { [ -n "$cupsd_pid" ] && kill "$cupsd_pid" 2>/dev/null && wait "$cupsd_pid" 2>/dev/null; rm -rf "$data"; }
trap stop EXIT
export HOME=$data/home XDG_CONFIG_HOME= CUPS_SERVER=$data/no-cups.sock
mkdir -p "$HOME"
ascii() { awk -v n="$1" 'BEGIN { for (i = 1; i <= n; i++) { s = sprintf("%05d ", i); while (length(s) < 80) s = s "The quick brown fox jumps over the lazy dog. "; print substr(s, 1, 80) } }'; }
# Lines the page takes whole (the layout cuts lines at 99 bytes), each with its number.
numbered() { awk -v n="$1" -v text="$2" 'BEGIN { for (i = 1; i <= n; i++) printf "%05d %s\n", i, text }'; }
ascii 10000 > "$data/ascii4.txt"
ascii 100000 > "$data/ascii5.txt"
numbered 10000 'Η γρήγορη καφέ αλεπού πηδάει πάνω από τον σκύλο.' > "$data/greek4.txt"
numbered 10000 '敏捷的棕色狐狸跳过了懒狗。日本語のテキストと漢字の文章です' > "$data/cjk4.txt"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b == "" || b + 0 == 0) print "-"; else printf "%.2f", a / b }'; }
best() { # the best of three runs of a command that prints its seconds
  local b=
  for _ in 1 2 3; do s=$("$@"); b=$(awk -v a="$s" -v b="$b" 'BEGIN { print (b == "" || a < b) ? a : b }'); done
  echo "$b"
}
timed() { local s e; s=$(date +%s.%N); "$@" > /dev/null 2>&1; e=$(date +%s.%N); awk -v s="$s" -v e="$e" 'BEGIN { printf "%.3f\n", e - s }'; }

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'); $(date -u +%F)"
printf '%-24s %7s %9s %7s %7s %7s   %s\n' 'stem to PDF, seconds' ours texttopdf paps floor pages 'ours/texttopdf ours/floor'
declare -A seconds
for text in ascii4 ascii5 greek4 cjk4; do
  rm -rf "$HOME/PDF"
  ours=$(best bash -c "cd '$data' && regina '$here/printing/job.rexx' stem '$data/$text.txt'")
  pages=$(pdfinfo "$HOME/PDF/bench.pdf" | awk '/^Pages/ { print $2 }')
  texttopdf=$(best timed sh -c "/usr/lib/cups/filter/texttopdf 1 user bench 1 '' '$data/$text.txt' > '$data/texttopdf.pdf'")
  paps=- floor=-
  [ "$text" = ascii4 ] && paps=$(best timed sh -c "paps --font='Monospace 10' '$data/$text.txt' > '$data/paps.ps'")
  case $text in ascii*) floor=$(best "$build/bench/bench_printing_floor" "$data/$text.txt" "$data/floor.pdf") ;; esac
  case $text in
    ascii4) label='10^4 lines of 80 ASCII' ;; ascii5) label='10^5 lines of 80 ASCII' ;;
    greek4) label='10^4 lines of Greek' ;; cjk4) label='10^4 lines of CJK' ;;
  esac
  seconds[$text]=$ours
  printf '%-24s %7s %9s %7s %7s %7s   %s %s\n' "$label" "$ours" "$texttopdf" "$paps" "$floor" "$pages" \
    "$(ratio "$ours" "$texttopdf")" "$(ratio "$ours" "$floor")"
done
printf 'Greek / ASCII: %s, CJK / ASCII: %s (10^4 lines each)\n' \
  "$(ratio "${seconds[greek4]}" "${seconds[ascii4]}")" "$(ratio "${seconds[cjk4]}" "${seconds[ascii4]}")"

# A private cupsd with 20 queues (file devices, the CUPS-PDF driver).
if ! command -v cupsd > /dev/null && [ ! -x /usr/sbin/cupsd ]; then echo "no cupsd: queue list skipped"; exit 0; fi
c=$data/cups
mkdir -p "$c"/{etc,spool/tmp,cache,state,log}
printf 'Listen %s\nLogLevel warn\nWebInterface No\nBrowsing Off\nDefaultAuthType None\n<Location />\n  Order allow,deny\n  Allow all\n</Location>\n<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n' "$c/cups.sock" > "$c/etc/cupsd.conf"
printf 'ServerRoot %s/etc\nRequestRoot %s/spool\nTempDir %s/spool/tmp\nCacheDir %s/cache\nStateDir %s/state\nAccessLog %s/log/access_log\nErrorLog %s/log/error_log\nPageLog %s/log/page_log\nSystemGroup root\nFileDevice Yes\n' "$c" "$c" "$c" "$c" "$c" "$c" "$c" "$c" > "$c/etc/cups-files.conf"
/usr/sbin/cupsd -f -c "$c/etc/cupsd.conf" -s "$c/etc/cups-files.conf" &
cupsd_pid=$!
export CUPS_SERVER=$c/cups.sock
for _ in $(seq 100); do lpstat -r > /dev/null 2>&1 && break; sleep 0.1; done
lpstat -r > /dev/null 2>&1 || { echo "cupsd did not start: queue list skipped"; exit 0; }
for i in $(seq 20); do
  lpadmin -p "Bench$i" -E -v file:///dev/null -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd -D "Bench queue $i" 2> /dev/null
done
ours=$(best bash -c "cd '$data' && regina '$here/printing/job.rexx' list 20")
lpstat=$(best timed sh -c 'for i in $(seq 20); do lpstat -p -d; done')
printf '%-28s %8s %8s   %s\n' 'RxQueueList, 20 CUPS queues' ours 'lpstat' 'ours/lpstat'
printf '%-28s %8s %8s   %s\n' 'seconds for 20 calls' "$ours" "$lpstat" "$(ratio "$ours" "$lpstat")"
