# Runs loader.rexx with the list of functions the built library really exports.
set -e
exported=$(nm -D --defined-only "$TV_BUILD/libTolvanes.so" | awk '$2 == "T" { print $3 }' | tr '\n' ' ')
exec "$REGINA" "$TV_SOURCE/tests/rexx/frame/_loader.rexx" "$exported"
