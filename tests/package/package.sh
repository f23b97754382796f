#!/bin/bash
# The Debian package as a user gets it: dpkg-buildpackage builds it from a copy of the
# source, lintian finds no error in it, and its files work from where they are installed:
# unpacked with dpkg -x into a scratch folder (the loader pointed there), a script loads the
# package and the companion, man shows the pages, the tools answer, and a resource module
# builds against the installed CMake functions and headers. Where the machine cannot be hurt
# (_install.sh says where), it is also installed with dpkg -i, used without LD_LIBRARY_PATH,
# and removed with dpkg --purge, which must leave no file.
# Arguments: the source folder and a scratch folder.
set -u
src=$1
work=$2
jobs=${TV_PACKAGE_JOBS:-$(nproc)}
here=$(cd "$(dirname "$0")" && pwd)
fails=0
fail() { echo "FAIL  $*"; fails=1; }
ok() { echo "ok    $*"; }

for tool in dpkg-buildpackage dh lintian man; do
  command -v $tool >/dev/null || { echo "SKIP  $tool is not installed (tools/debian-packages.txt)"; exit 77; }
done

rm -rf "$work" && mkdir -p "$work/src"
# The files of the checkout (tracked, and new ones not ignored), not its build folders.
if git -C "$src" rev-parse --git-dir >/dev/null 2>&1; then
  (cd "$src" && git ls-files -z --cached --others --exclude-standard |
     xargs -0 cp --parents -t "$work/src" 2>/dev/null)
else
  tar -C "$src" --exclude='./build*' --exclude='./obj-*' -cf - . | tar -C "$work/src" -xf -
fi
(cd "$work/src" && dpkg-buildpackage -b -uc -us -j"$jobs" >"$work/build.log" 2>&1)
deb=$(ls "$work"/tolvanes_*_*.deb 2>/dev/null | head -1)
if [ -z "$deb" ]; then
  tail -40 "$work/build.log"
  fail "dpkg-buildpackage made no package"
  exit 1
fi
ok "dpkg-buildpackage made $(basename "$deb")"
if lintian --fail-on error "$work"/tolvanes_*.changes >"$work/lintian.txt" 2>&1; then
  ok "lintian reports no error ($(grep -c '^W:' "$work/lintian.txt") warnings)"
else
  cat "$work/lintian.txt"
  fail "lintian reports errors"
fi

arch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
root=$work/root
dpkg -x "$deb" "$root"
lib=$root/usr/lib/$arch
for f in "$lib/libTolvanes.so" "$lib/libtolvanes.so" "$lib/libTolvanesDialogs.so" \
         "$lib/libTolvanesPlatform.so" "$root/usr/libexec/tolvanes/tolvanes-clipholder" \
         "$root/usr/bin/tvres" "$root/usr/bin/tvstore" "$root/usr/include/tolvanes/os2res.h" \
         "$root/usr/include/tolvanes/tv/resources.h" "$lib/cmake/Tolvanes/TolvanesConfig.cmake" \
         "$lib/cmake/Tolvanes/TvResources.cmake" "$root/usr/share/man/man7/tolvanes.7.gz" \
         "$root/usr/share/man/man3/RxSort.3.gz" "$root/usr/share/man/man3/TvDialogOpen.3.gz" \
         "$root/usr/share/man/man1/tvres.1.gz" "$root/usr/share/man/man1/tvstore.1.gz" \
         "$root/usr/share/doc/tolvanes/README.md.gz" "$root/usr/share/doc/tolvanes/reference.html" \
         "$root/usr/share/doc/tolvanes/examples/tour.rexx"; do
  [ -e "$f" ] || fail "the package has no ${f#$root}"
done
n=$(ls "$root/usr/share/man/man3" | wc -l)
# One page for every function of the package and of the companion, as their lists name them.
want=$(( $(grep -c '^TV_FN(' "$src/src/frame/functions.def") + $(grep -c '^TV_FN(' "$src/src/dialogs/dialogs.def") ))
[ "$n" = "$want" ] || fail "$n function pages in man3, not one for each of the $want functions"

# A script of the README's kind against the unpacked copy: the package and the companion.
scratch=$work/run
mkdir -p "$scratch" && cp "$root/usr/share/doc/tolvanes/examples/resources/pick.dlg" "$scratch/"
cat >"$scratch/check.rexx" <<'REXX'
call RxFuncAdd 'Tolvane', 'Tolvanes', 'Tolvane'
say Tolvane('LOAD')
call RxFuncAdd 'TvDialogLoadFuncs', 'TolvanesDialogs', 'TvDialogLoadFuncs'
call TvDialogLoadFuncs
h = TvDialogOpen('pick.dlg')
say RxWindowQueryText(h) RxAddItemAtIndex(h, 101, 0, 'pear') RxGetListBoxCount(h, 101)
say RxSetIcon(h, 'tvdemo', 1) = ''
call TvDialogClose h
s.0 = 2; s.1 = 'b'; s.2 = 'a'
call RxSort 's.'
say s.1 s.2
REXX
want=$'1.9\nFruit 1 1\n1\na b'
run_check() {  # how: the environment that points the loader at the libraries
  (cd "$scratch" && env -u DISPLAY HOME="$scratch" XDG_RUNTIME_DIR="$scratch" "$@" regina ./check.rexx 2>&1)
}
got=$(run_check LD_LIBRARY_PATH="$lib" TOLVANES_MODULE_PATH="$lib/tolvanes")
[ "$got" = "$want" ] && ok "a script loads the unpacked package and companion" ||
  fail "the script against the unpacked package printed: $got"

# The pages as man shows them.
for page in man3/RxSort.3.gz man7/tolvanes.7.gz man1/tvstore.1.gz; do
  text=$(MANWIDTH=80 man -l "$root/usr/share/man/$page" 2>"$work/man.err")
  if [ -s "$work/man.err" ] || ! grep -q "SYNOPSIS\|LOADING" <<<"$text"; then
    fail "man -l $page: $(head -c 300 "$work/man.err")"
  else
    ok "man shows $page"
  fi
done
grep -q "RxSort \(.\|\xe2\x80\x90\)* sort a stem" <<<"$(MANWIDTH=200 man -l "$root/usr/share/man/man3/RxSort.3.gz")" ||
  fail "RxSort(3) has no NAME line"

# The tools from the package.
"$root/usr/bin/tvstore" --help | grep -q "usage: tvstore" && ok "tvstore --help" || fail "tvstore --help"
"$root/usr/bin/tvres" --help | grep -q "usage: tvres" && ok "tvres --help" || fail "tvres --help"

# A resource module built from the installed copy alone: find_package, tvres, the headers.
mod=$work/module
mkdir -p "$mod"
cp "$root/usr/share/doc/tolvanes/examples/resources/badge.ico" "$mod/"
cat >"$mod/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(mine CXX)
find_package(Tolvanes 1.9 REQUIRED)
tv_add_resource_module(myicons ICONS 1=badge.ico)
CMAKE
if cmake -S "$mod" -B "$mod/build" -DCMAKE_PREFIX_PATH="$root/usr" >"$work/module.log" 2>&1 &&
   cmake --build "$mod/build" >>"$work/module.log" 2>&1 && [ -f "$mod/build/myicons.so" ]; then
  ok "a resource module builds with find_package(Tolvanes) from the unpacked copy"
  cp "$mod/build/myicons.so" "$scratch/"
  sed -i "s|'tvdemo'|'./myicons.so'|" "$scratch/check.rexx"
  got=$(run_check LD_LIBRARY_PATH="$lib")
  [ "$got" = "$want" ] && ok "the script sets an icon from that module" ||
    fail "the script with the built module printed: $got"
else
  tail -20 "$work/module.log"
  fail "the resource module did not build from the unpacked copy"
fi

# Installing for real changes the machine, so it happens only where that cannot hurt: in a
# mount namespace of its own whose /usr, /etc and /var are overlays thrown away afterwards
# (as root, where the kernel allows it), or else on a CI machine (CI=true, as root); never
# over a copy of the package that is installed already.
install_args=("$deb" "$scratch" "$work" "$arch" "$want")
in_overlay() {  # runs _install.sh in a mount namespace over throwaway /usr, /etc and /var; 99: none
  unshare -m --propagation private true 2>/dev/null || return 99
  unshare -m --propagation private bash -c '
    for d in usr etc var; do
      mkdir -p "$1/overlay/$d/upper" "$1/overlay/$d/work" &&
      mount -t overlay overlay -o "lowerdir=/$d,upperdir=$1/overlay/$d/upper,workdir=$1/overlay/$d/work" "/$d" ||
        exit 99
    done
    shift; exec bash "$@"' _ "$work" "$here/_install.sh" "${install_args[@]}"
}
if [ "$(id -u)" != 0 ] || dpkg -s tolvanes >/dev/null 2>&1; then
  echo "note  dpkg -i and dpkg --purge not tried: not root, or tolvanes is installed here"
else
  in_overlay
  status=$?
  if [ $status = 0 ]; then
    echo "ok    (installed and purged in a throwaway namespace)"
  elif [ $status != 99 ]; then
    fails=1
  elif [ "${CI:-}" = true ]; then
    bash "$here/_install.sh" "${install_args[@]}" || fails=1
  else
    echo "note  dpkg -i and dpkg --purge not tried: no overlay here, and CI is not true"
  fi
fi
rm -rf "$work/overlay"
[ $fails = 0 ] && rm -rf "$work"
exit $fails
