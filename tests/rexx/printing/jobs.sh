# Where a job is drawn and where it goes, and what stays of one that is stopped: a halt
# (SIGINT) abandons the job, a draft of a killed job is removed by the next one, a temporary
# folder that cannot be written fails no job, and without HOME the job goes to the home of
# the password file, never to a shared /tmp/PDF another user made. A PDF or profile folder
# that is another user's, a link to one, or writable by others is refused.
#
# Runs in a process and mount namespace of its own: /tmp is a tmpfs of this test's own there,
# and the home the password file names for this user is a folder of this test's own.
set -u
if [ -z "${TV_IN_NS:-}" ]; then
  exec unshare -p -f -m --mount-proc env TV_IN_NS=1 bash "$0" "$@"
fi
fails=0
ok() { echo "ok    $1"; }
fail() { echo "FAIL  $1"; fails=$((fails + 1)); }
expect() { if [ "$2" = "$3" ]; then ok "$1"; else fail "$1"; echo "       expected: $2"; echo "       got:      $3"; fi; }
job() { $REGINA "$TV_SOURCE/tests/rexx/printing/_job.rexx" "$@" 2>&1; }
q='PDF files.TVPDF'
export CUPS_SERVER=$PWD/no-cups.sock XDG_CONFIG_HOME=
work=$PWD/jobs
rm -rf "$work" && mkdir -p "$work/home"
export HOME=$work/home

# A halt while the job is drawn abandons it: no PDF, no draft; signal on halt runs. (SIGTERM:
# a job started in the background of a script ignores SIGINT.)
$REGINA "$TV_SOURCE/tests/rexx/printing/_job.rexx" "$q|stopped|1000000" > "$work/out" 2>&1 &
pid=$!
for i in $(seq 6000); do  # the draft appears when the job starts (up to ten minutes)
  ls "$HOME"/PDF/.tvjob-* >/dev/null 2>&1 && break
  kill -0 $pid 2>/dev/null || break
  sleep 0.1
done
kill -TERM $pid
wait $pid
expect 'a halt stops the job' 'halted' "$(cat "$work/out")"
expect 'a halted job leaves no PDF' '' "$(ls "$HOME/PDF" | grep stopped)"
expect 'a halted job leaves no draft' '' "$(ls -a "$HOME/PDF" | grep tvjob)"

# A job killed outright leaves its draft; the next job in that folder removes it.
$REGINA "$TV_SOURCE/tests/rexx/printing/_job.rexx" "$q|killed|1000000" > /dev/null 2>&1 &
pid=$!
for i in $(seq 6000); do
  ls "$HOME"/PDF/.tvjob-* >/dev/null 2>&1 && break
  kill -0 $pid 2>/dev/null || break
  sleep 0.1
done
kill -KILL $pid
wait $pid 2>/dev/null
expect 'a killed job leaves its draft' 1 "$(ls -a "$HOME/PDF" | grep -c tvjob)"
expect 'the next job answers' 'answer: ' "$(job "$q|next|1")"
expect 'the draft of the killed job is gone' '' "$(ls -a "$HOME/PDF" | grep tvjob)"
expect 'the killed job left no PDF' '' "$(ls "$HOME/PDF" | grep killed)"

# The job is drawn beside its destination: a temporary folder that cannot be written fails
# nothing.
expect 'a TMPDIR that cannot be written' 'answer: ' "$(TMPDIR=/nonexistent/tmp job "$q|tmpdir|1")"
expect 'its PDF' 1 "$(ls "$HOME/PDF" | grep -c '^tmpdir.pdf$')"

# No HOME: the password file's home. Another user (nobody) has made /tmp/PDF for everyone,
# and a profile under /tmp/.config that sends the PDF queue's jobs to a folder of theirs.
# A clone may live under /tmp itself: the real /tmp is kept aside first, and the source and
# build folders are bound back into the new one at their own paths.
old=$(mktemp -d /dev/shm/tv-oldtmp.XXXXXX)
mount --bind /tmp "$old" || { echo "FAIL  cannot keep /tmp aside"; exit 1; }
mount -t tmpfs tmpfs /tmp || { echo "FAIL  cannot mount a tmpfs on /tmp"; exit 1; }
for keep in "$TV_SOURCE" "$TV_BUILD"; do
  case $keep in
    /tmp/*) mkdir -p "$keep" && mount --bind "$old/${keep#/tmp/}" "$keep" ||
              { echo "FAIL  cannot bind $keep back"; exit 1; } ;;
  esac
done
umount "$old" && rmdir "$old"
pwhome=$(getent passwd "$(id -u)" | cut -d: -f6)
mkdir -p "$work/pwhome"
mount --bind "$work/pwhome" "$pwhome" || { echo "FAIL  cannot mount over $pwhome"; exit 1; }
nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups -- "$@"; }
nobody mkdir -m 0777 /tmp/PDF /tmp/evil
nobody mkdir -p /tmp/.config/tolvanes
printf '[TOLVANES_PDF_QUEUES]\nPDF=/tmp/evil\n' | nobody tee /tmp/.config/tolvanes/profile.ini >/dev/null
for how in unset empty; do
  if [ $how = unset ]; then out=$(env -u HOME bash -c "$(declare -f job); job '$q|nohome $how|1'")
  else out=$(HOME= job "$q|nohome $how|1"); fi
  expect "HOME $how: the job answers" 'answer: ' "$out"
  expect "HOME $how: it lands in the password file's home" 1 "$(ls "$pwhome/PDF" 2>/dev/null | grep -c "^nohome $how.pdf$")"
done
expect 'nothing reached /tmp/PDF or the planted folder' '' "$(find /tmp/PDF /tmp/evil -mindepth 1)"

# Folders that are not the user's own are refused, and nothing reaches them.
mkdir -p "$work/v1" "$work/v2/PDF" "$work/v3" "$work/v4" "$work/mine"
ln -s /tmp/PDF "$work/v1/PDF"                 # a link to another user's folder
chmod 0777 "$work/v2/PDF"                     # the user's, but anyone may write it
ln -s "$work/mine" "$work/v4/PDF"             # a link to a folder of the user's own: fine
chmod 0700 "$work/mine"
expect 'a PDF folder that links to another user'"'"'s' 'answer: Error creating print job (4019)' "$(HOME=$work/v1 job "$q|v1|1")"
expect 'a PDF folder others may write' 'answer: Error creating print job (4019)' "$(HOME=$work/v2 job "$q|v2|1")"
expect 'nothing in either' '' "$(find /tmp/PDF "$work/v2/PDF" -mindepth 1)"
expect 'a link to a folder of the user'"'"'s own' 'answer: ' "$(HOME=$work/v4 job "$q|v4|1")"
expect 'its PDF' 1 "$(ls "$work/mine" | grep -c '^v4.pdf$')"
# A profile folder of another user's is not read: the PDF queue keeps its own folder.
expect 'a profile of another user'"'"'s is not read' 'answer: ' "$(HOME=$work/v3 XDG_CONFIG_HOME=/tmp/.config job "$q|v3|1")"
expect 'the job in the home' 1 "$(ls "$work/v3/PDF" | grep -c '^v3.pdf$')"
expect 'and not in the planted folder' '' "$(find /tmp/evil -mindepth 1)"

[ $fails -eq 0 ] && echo "all passed" && exit 0
echo "$fails failed"
exit 1
