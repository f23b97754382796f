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
exit $status
