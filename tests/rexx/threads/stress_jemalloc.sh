# The thread stress script with jemalloc as the process's allocator (Debian libjemalloc2):
# a suspend must not hold a thread inside an allocator it does not know by name.
set -e
je=""
for f in /usr/lib/*/libjemalloc.so.2 /usr/lib/libjemalloc.so.2 /usr/lib64/libjemalloc.so.2; do
  [ -e "$f" ] && je=$f && break
done
if [ -z "$je" ]; then
  echo "skipped: libjemalloc.so.2 is not installed (Debian package libjemalloc2)"
  exit 0
fi
if grep -q LD_PRELOAD "$REGINA"; then
  echo "skipped: the sanitizer build preloads its own allocator"
  exit 0
fi
LD_PRELOAD="$je" sh -c 'grep -q libjemalloc /proc/$$/maps' || { echo "FAIL  $je does not load"; exit 1; }
echo "ok    preloading $je"
LD_PRELOAD="$je" "$REGINA" "$TV_SOURCE/tests/rexx/threads/stress.rexx"
