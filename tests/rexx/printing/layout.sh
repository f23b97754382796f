# Laying out text on the page of the embedded PDF queue: lines cut by columns in any script,
# tabs, form feeds, the printable area, job names, counts and set-up data, each job read back
# with poppler's tools and ghostscript's measure of the ink. A private home, no CUPS server.
set -e
export HOME=$PWD/home XDG_CONFIG_HOME=
rm -rf "$HOME" && mkdir -p "$HOME"
export CUPS_SERVER=$PWD/no-cups.sock   # a socket nobody listens on
exec $REGINA "$TV_SOURCE/tests/rexx/printing/_layout.rexx"
