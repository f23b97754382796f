# Runs _priority_user.rexx as the unprivileged user nobody, in a folder it may write.
set -e
if [ "$(id -u)" != 0 ]; then
  exec "$REGINA" "$TV_SOURCE/tests/rexx/threads/_priority_user.rexx"
fi
work=$(mktemp -d "$PWD/user.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/SUBPROCS"
chmod -R 777 "$work"
cd "$work"
setpriv --reuid=65534 --regid=65534 --clear-groups -- \
  env HOME="$work" "$REGINA" "$TV_SOURCE/tests/rexx/threads/_priority_user.rexx"
