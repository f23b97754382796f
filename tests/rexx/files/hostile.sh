# Hostile input for the file functions (_hostile_files.rexx), and what a write leaves when it
# fails or its process is killed halfway: the old file, whole.
set -u
status=0
root=0; [ "$(id -u)" = 0 ] && root=1
"$REGINA" "$TV_SOURCE/tests/rexx/files/_hostile_files.rexx" "$root" || status=1

ok()   { echo "ok    $1"; }
fail() { echo "FAIL  $1"; status=1; }

# The old file: 1,000 numbered lines.
seq 1000 > old.txt
cp old.txt keep.txt
cat > writer.rexx <<'REXX'
parse arg file n size
call rxfuncadd 'Tolvane', 'Tolvanes', 'Tolvane'
call Tolvane 'LOAD'
w.0 = n
line = copies('y', size)
do i = 1 to n; w.i = line; end
call lineout 'ready', 'yes'; call lineout 'ready'
signal on syntax
call RxWrite 'w.', file
say 'written'
exit 0
syntax: say 'error' rc; exit 0
REXX

# A write that fails (the file may not grow beyond 64 kB): error 40, the old file stays.
answer=$( (ulimit -f 64; trap '' XFSZ; exec "$REGINA" ./writer.rexx old.txt 2000 100) )
[ "$answer" = "error 40" ] && ok "a failed write answers 40" || fail "a failed write answered '$answer'"
cmp -s old.txt keep.txt && ok "a failed write leaves the old file" || fail "a failed write changed the old file"
[ -z "$(compgen -G '.tolvanes-*')" ] && ok "a failed write leaves nothing beside it" \
  || fail "a failed write left $(compgen -G '.tolvanes-*')"

# A file this user may not write is refused, though its folder would take a new file.
# As root the writer runs as nobody, from a folder of its own (this build may sit in a folder
# nobody cannot enter).
if [ $root = 1 ]; then
  . "$TV_SOURCE/tests/rexx/lib/as_nobody.sh"
  nobody_setup ./writer.rexx
  ro="$NOBODY_DIR/work/ro"
else
  ro=ro
fi
rm -rf "$ro"; mkdir "$ro"; echo old > "$ro/file.txt"; chmod 444 "$ro/file.txt"
if [ $root = 1 ]; then
  chown -R 65534:65534 "$ro"
  answer=$(as_nobody "$NOBODY_REGINA" "$NOBODY_DIR/writer.rexx" ro/file.txt 3 10)
else
  answer=$("$REGINA" ./writer.rexx ro/file.txt 3 10)
fi
[ "$answer" = "error 40" ] && [ "$(cat "$ro/file.txt")" = old ] && ok "a read-only file is not replaced" \
  || fail "a read-only file: answered '$answer', holds '$(cat "$ro/file.txt")'"

# Killed while writing: the old file stays whole, or the new one is there whole; never a
# part. The kill comes once the new content has begun to reach the disk: old.txt has
# changed, or another file in its folder (which holds nothing else) has bytes in it.
killed_midway=0
rm -rf midway; mkdir midway
for size in 200 2000 20000; do
  cp keep.txt midway/old.txt
  rm -f ready
  "$REGINA" ./writer.rexx midway/old.txt 20000 "$size" > writer.out &
  writer=$!
  for _ in $(seq 20000); do
    if [ -e ready ]; then
      beside=$(find midway -type f ! -name old.txt -size +0 | head -1)
      if [ -n "$beside" ] || ! cmp -s midway/old.txt keep.txt; then kill -KILL $writer; break; fi
    fi
    kill -0 $writer 2>/dev/null || break
  done
  wait $writer 2>/dev/null
  if cmp -s midway/old.txt keep.txt; then
    killed_midway=1
    ok "killed halfway ($size-byte lines): the old file is whole"
  elif [ "$(wc -l < midway/old.txt)" = 20000 ] && [ "$(sort -u midway/old.txt | wc -l)" = 1 ]; then
    echo "      the write of $size-byte lines ended before the kill; the new file is whole"
  else
    fail "killed halfway ($size-byte lines): old.txt is torn ($(wc -c < midway/old.txt) bytes)"
  fi
  rm -f midway/.tolvanes-*.part  # what a killed writer leaves beside the file
  [ $killed_midway = 1 ] && break
done
[ $killed_midway = 1 ] || fail "no write was seen halfway to be killed"
exit $status
