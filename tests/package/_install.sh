#!/bin/bash
# The package installed with dpkg -i (apt-get install -f for what it needs), a script run
# against it without LD_LIBRARY_PATH, man finding a page, then dpkg --purge, after which none
# of its files may be left. package.sh runs this only where changing /usr cannot hurt: in a
# namespace whose /usr, /etc and /var are throwaway overlays, or on a CI machine.
# Arguments: the .deb, the folder of check.rexx, a scratch folder, the multiarch name, and
# what check.rexx must print.
deb=$1 scratch=$2 work=$3 arch=$4 want=$5
export DEBIAN_FRONTEND=noninteractive
fails=0
if ! { dpkg -i "$deb" >"$work/install.log" 2>&1 || apt-get install -f -y -qq >>"$work/install.log" 2>&1; }; then
  cat "$work/install.log"
  echo "FAIL  dpkg -i"
  dpkg --purge tolvanes >/dev/null 2>&1
  exit 1
fi
dpkg -L tolvanes | while read -r f; do [ -d "$f" ] || echo "$f"; done >"$work/files.txt"
sed -i "s|'./myicons.so'|'tvdemo'|" "$scratch/check.rexx"
got=$(cd "$scratch" && env -u DISPLAY -u LD_LIBRARY_PATH HOME="$scratch" XDG_RUNTIME_DIR="$scratch" \
        TOLVANES_MODULE_PATH=/usr/lib/$arch/tolvanes regina ./check.rexx 2>&1)
if [ "$got" = "$want" ]; then
  echo "ok    installed with dpkg -i, a script loads it without LD_LIBRARY_PATH"
else
  echo "FAIL  the script against the installed package printed: $got"; fails=1
fi
if man -w RxSort >/dev/null 2>&1 && man -w tolvanes >/dev/null 2>&1; then
  echo "ok    man finds RxSort and tolvanes"
else
  echo "FAIL  man finds no page for RxSort or tolvanes"; fails=1
fi
dpkg --purge tolvanes >>"$work/install.log" 2>&1 || { echo "FAIL  dpkg --purge tolvanes"; fails=1; }
left=$(while read -r f; do [ -e "$f" ] && echo "$f"; done <"$work/files.txt")
if [ -z "$left" ]; then
  echo "ok    dpkg --purge leaves none of its $(wc -l <"$work/files.txt") files"
else
  echo "FAIL  left behind: $left"; fails=1
fi
exit $fails
