# Printing through CUPS: a private cupsd on a socket of this test's own, two queues with the
# CUPS-PDF printer driver (each writing into a folder here), then the package lists them,
# makes one the default and prints a stem to it. Skipped only when cupsd cannot start.
set -u
# cupsd is stopped by its own id, inside a process namespace of this test's own.
if [ -z "${TV_IN_PIDNS:-}" ] && unshare -p -f --mount-proc true 2>/dev/null; then
  TV_IN_PIDNS=1 exec unshare -p -f --mount-proc bash "$0" "$@"
fi
# cupsd runs its filters as the user lp, which must reach the spool: the folder is one of its
# own under /tmp (this build may sit in a folder other users cannot enter), removed at the end.
work=$(mktemp -d /tmp/tolvanes-cups.XXXXXX)
chmod 0755 "$work"
mkdir -p "$work"/{etc/ppd,spool/tmp,cache,state,log,home/.config/tolvanes}
sock=$work/cups.sock
cat > "$work/etc/cupsd.conf" <<CONF
Listen $sock
LogLevel warn
WebInterface No
Browsing Off
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
cat > "$work/etc/cups-files.conf" <<CONF
ServerRoot $work/etc
RequestRoot $work/spool
TempDir $work/spool/tmp
CacheDir $work/cache
StateDir $work/state
AccessLog $work/log/access_log
ErrorLog $work/log/error_log
PageLog $work/log/page_log
SystemGroup root
FileDevice Yes
CONF
# CUPS-PDF reads its settings from /etc/cups only; an instance without a file of its own
# there writes into /var/spool/cups-pdf/<user>, where the test finds its job by a name of its
# own and removes it.
/usr/sbin/cupsd -f -c "$work/etc/cupsd.conf" -s "$work/etc/cups-files.conf" &
cupsd_pid=$!
stop() { kill "$cupsd_pid" 2>/dev/null; wait "$cupsd_pid" 2>/dev/null; rm -rf "$work"; }
trap stop EXIT
export CUPS_SERVER=$sock
for i in $(seq 600); do  # up to a minute: a busy machine may take a while
  [ -S "$sock" ] && lpstat -r >/dev/null 2>&1 && break
  kill -0 "$cupsd_pid" 2>/dev/null || break
  sleep 0.1
done
if ! lpstat -r >/dev/null 2>&1; then
  echo "SKIP: cupsd could not start here"
  cat "$work/log/error_log" 2>/dev/null | tail -5
  exit 0
fi
ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
lpadmin -p T1 -E -v cups-pdf:/TVTEST -P "$ppd" -D "First test queue" || exit 1
lpadmin -p T2 -E -v cups-pdf:/TVTEST -P "$ppd" -D "Second test queue" || exit 1
# A job name of this run alone: CUPS-PDF writes every run's jobs into one shared folder, and
# this shell is process 1 of its own namespace in every run.
export HOME=$work/home XDG_CONFIG_HOME= TV_CUPS_JOB=tvcups$(od -An -N4 -tu4 /dev/urandom | tr -d " ")
$REGINA "$TV_SOURCE/tests/rexx/printing/_cups.rexx" || exit 1
echo "lpstat -d: $(lpstat -d)"
[ "$(lpstat -d)" = "system default destination: T2" ] || { echo "FAIL the CUPS default is not T2"; exit 1; }
echo "ok    lpstat -d names T2"

# Paused queues keep their jobs in the spool, where the documents the package sent are read
# whole: the paper of the queue's default media with the printer's margins (A4 with 18 pt
# at the sides and 36 pt at the top and the foot, A5 likewise), the set-up data byte for
# byte; and a CUPS queue named as an embedded queue is not taken for it.
generic=/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd
lpadmin -p A4 -E -v file:///dev/null -P "$generic" -D "A4 queue" -o media-default=iso_a4_210x297mm || exit 1
lpadmin -p A5 -E -v file:///dev/null -P "$generic" -D "A5 queue" -o media-default=iso_a5_148x210mm || exit 1
lpadmin -p Office -E -v file:///dev/null -P "$generic" -D "Office One" || exit 1
for p in A4 A5 Office; do cupsdisable "$p" || exit 1; done
mkdir -p "$HOME/.config/tolvanes"
printf '[TOLVANES_PDF_QUEUES]\nOffice=\n' > "$HOME/.config/tolvanes/profile.ini"
TV_SPOOL=$work/spool $REGINA "$TV_SOURCE/tests/rexx/printing/_cups_spool.rexx" || exit 1
[ "$(lpstat -d)" = "system default destination: Office" ] || { echo "FAIL the CUPS default is not Office: $(lpstat -d)"; exit 1; }
echo "ok    lpstat -d names the CUPS queue Office"

# A server that takes connections but never answers: every request has a time limit, and the
# embedded queues do not wait on it at all.
kill -STOP "$cupsd_pid"
stop() { kill -CONT "$cupsd_pid" 2>/dev/null; kill "$cupsd_pid" 2>/dev/null; wait "$cupsd_pid" 2>/dev/null; rm -rf "$work"; }
$REGINA "$TV_SOURCE/tests/rexx/printing/_cups_frozen.rexx" || exit 1
