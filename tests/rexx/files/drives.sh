# Drives, paths and names, with drive letters configured in a HOME of this test's own.
set -e
work=$(pwd)
export HOME="$TV_BUILD/test-home/files.drives"
unset XDG_CONFIG_HOME
rm -rf "$HOME" "$work"/*
links="$HOME/.config/tolvanes/drives"
mkdir -p "$links" d/Bin d/Other d/Docs d/Sub.txt
ln -s "$work/d" "$links/d:"
ln -s /proc "$links/p:"
ln -s "$work/missing" "$links/n:"
echo r > d/Report.TXT
echo h > d/.hidden.txt
echo o > d/ro.txt
chmod 444 d/ro.txt
echo t > d/Bin/tool
echo t > d/Other/tool
echo t > d/Other/tool2
echo t > tool2
# What the system's own tool says serves / and the folder behind D:.
rootfs=$(findmnt -n -o FSTYPE -T /)
dfs=$(findmnt -n -o FSTYPE -T "$work/d")
status=0
"$REGINA" "$TV_SOURCE/tests/rexx/files/_drives.rexx" "$work" "$rootfs" "$dfs" || status=$?
chmod -R u+w "$work"

# RxVolumeLabel of / for an ordinary user, who may not read the device: the mounted file
# system answers the same as it does for root, and a file system without a label answers
# NO LABEL. Where the system's own tool can read the device, its label decides.
case "$rootfs" in ext2|ext3|ext4|btrfs|xfs|f2fs)
  mine=$("$REGINA" "$TV_SOURCE/tests/rexx/files/_label_user.rexx")
  expected=$mine
  device=$(findmnt -n -o SOURCE -T /)
  if blkid -p "$device" >/dev/null 2>&1; then
    label=$(blkid -p -o value -s LABEL "$device" 2>/dev/null || true)
    expected=${label:-NO LABEL}
  fi
  if [ "$(id -u)" = 0 ]; then
    . "$TV_SOURCE/tests/rexx/lib/as_nobody.sh"
    nobody_setup "$TV_SOURCE/tests/rexx/files/_label_user.rexx"
    theirs=$(as_nobody "$NOBODY_REGINA" "$NOBODY_DIR/_label_user.rexx")
  else
    theirs=$mine
  fi
  for who in "root:$mine" "nobody:$theirs"; do
    got=${who#*:}
    if [ "$got" = "$expected" ] && [ "$got" != "Error Querying drive label" ]; then
      echo "ok    RxVolumeLabel('C') as ${who%%:*}: $got"
    else
      echo "FAIL  RxVolumeLabel('C') as ${who%%:*}"
      echo "       expected: $expected"
      echo "       got:      $got"
      status=1
    fi
  done ;;
esac
exit $status
