# Printing stems to the embedded PDF queue with no CUPS server: each job read back with
# poppler's tools. A private home holds the profile and the PDF folder.
set -e
export HOME=$PWD/home XDG_CONFIG_HOME=
rm -rf "$HOME" && mkdir -p "$HOME"
export CUPS_SERVER=$PWD/no-cups.sock   # a socket nobody listens on
exec $REGINA "$TV_SOURCE/tests/rexx/printing/_stems.rexx"
