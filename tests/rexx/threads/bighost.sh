# The suspend, resume and kill cases of control.rexx, run by a host program whose writable
# data segment is 100 MB (tests/host/bighost.cpp) instead of by regina.
set -e
size=0
while read -r memsz; do size=$((size + memsz)); done < <(
  readelf -lW "$TV_BUILD/tests/tv_bighost" | awk '$1 == "LOAD" && $7 ~ /W/ { print $6 }')
if [ "$size" -lt 104857600 ]; then
  echo "FAIL  the host's writable segments hold $size bytes, not 100 MB"
  exit 1
fi
echo "ok    the host's writable segments hold $size bytes"
LD_LIBRARY_PATH="$TV_BUILD" REGINA_MACROS="$TV_SOURCE/tests/rexx/lib" \
  "$TV_BUILD/tests/tv_bighost" "$TV_SOURCE/tests/rexx/threads/control.rexx"
