# Runs _priority_user.rexx as the unprivileged user nobody, in a folder it may write.
set -e
if [ "$(id -u)" != 0 ]; then
  exec "$REGINA" "$TV_SOURCE/tests/rexx/threads/_priority_user.rexx"
fi
. "$TV_SOURCE/tests/rexx/lib/as_nobody.sh"
nobody_setup "$TV_SOURCE/tests/rexx/threads/_priority_user.rexx"
mkdir "$NOBODY_DIR/work/SUBPROCS"
chmod 0777 "$NOBODY_DIR/work/SUBPROCS"
as_nobody "$NOBODY_REGINA" "$NOBODY_DIR/_priority_user.rexx"
