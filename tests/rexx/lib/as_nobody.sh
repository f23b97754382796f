# Sourced by tests that run a step as the unprivileged user nobody. That user may not be
# able to reach this build or the sources (a clone in a 0700 folder), so what it needs is
# copied into a folder of its own under /tmp: the libraries (the package and the layer it
# loads beside itself), the REXX macros, the scripts it
# runs, and a regina wrapper pointing at them. The folder goes when the test ends.
#
#   nobody_setup script...   sets NOBODY_DIR (mode 0755) and NOBODY_REGINA; each script is
#                            copied into $NOBODY_DIR by its base name
#   as_nobody command...     runs the command as nobody in $NOBODY_DIR/work (writable)
nobody_setup() {
  NOBODY_DIR=$(mktemp -d /tmp/tolvanes-nobody.XXXXXX)
  trap 'rm -rf "$NOBODY_DIR"' EXIT
  chmod 0755 "$NOBODY_DIR"
  local lib
  for lib in libTolvanes.so libTolvanesPlatform.so libTolvanesDialogs.so; do
    if [ -e "$TV_BUILD/$lib" ]; then cp -L "$TV_BUILD/$lib" "$NOBODY_DIR/$lib"; fi
  done
  mkdir "$NOBODY_DIR/lib" "$NOBODY_DIR/work"
  cp "$TV_SOURCE"/tests/rexx/lib/*.rexx "$NOBODY_DIR/lib/"
  for f in "$@"; do cp "$f" "$NOBODY_DIR/"; done
  # The sanitizer build preloads its runtime into regina; keep that.
  local preload
  preload=$(grep -o 'LD_PRELOAD=[^ ]*' "$REGINA" || true)
  NOBODY_REGINA="$NOBODY_DIR/regina"
  printf '#!/bin/sh\nLD_LIBRARY_PATH=%s REGINA_MACROS=%s %s exec %s "$@"\n' \
    "$NOBODY_DIR" "$NOBODY_DIR/lib" "$preload" "$(command -v regina)" > "$NOBODY_REGINA"
  chmod 0755 "$NOBODY_REGINA"
  chmod -R a+rX "$NOBODY_DIR"
  chmod 0777 "$NOBODY_DIR/work"
}

as_nobody() {
  (cd "$NOBODY_DIR/work" && setpriv --reuid=65534 --regid=65534 --clear-groups -- \
    env HOME="$NOBODY_DIR/work" "$@")
}
