# The queue list, the default queue and printing a window, on the embedded queues with no
# CUPS server. A private home holds the profile and the PDF folders.
set -e
export HOME=$PWD/home XDG_CONFIG_HOME=
rm -rf "$HOME" && mkdir -p "$HOME/.config/tolvanes"
export CUPS_SERVER=$PWD/no-cups.sock   # a socket nobody listens on
exec $REGINA "$TV_SOURCE/tests/rexx/printing/_queues.rexx"
