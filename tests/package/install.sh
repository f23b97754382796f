#!/bin/bash
# make install and make uninstall from a build, as someone building from source uses them:
# staged under DESTDIR with another PREFIX, everything the package holds lands in its place
# and works from there, and uninstall takes all of it away again.
# Arguments: the source folder, the build folder, a scratch folder.
set -u
src=$1 build=$2 work=$3
fails=0
fail() { echo "FAIL  $*"; fails=1; }
rm -rf "$work" && mkdir -p "$work"
stage=$work/stage prefix=/opt/tv-test
# The build folder keeps the list of what was last installed; a real install's list is kept.
[ -f "$build/install_manifest.txt" ] && cp "$build/install_manifest.txt" "$work/manifest.kept"
restore() { [ -f "$work/manifest.kept" ] && cp "$work/manifest.kept" "$build/install_manifest.txt"; }
# -o build: the build is this test's own, made already.
if ! make -C "$src" --no-print-directory -o build install BUILD="$build" DESTDIR="$stage" \
     PREFIX="$prefix" >"$work/install.log" 2>&1; then
  cat "$work/install.log"; restore; echo "FAIL  make install"; exit 1
fi
root=$stage$prefix
for f in lib/libTolvanes.so lib/libtolvanes.so lib/libTolvanesDialogs.so lib/libTolvanesPlatform.so \
         libexec/tolvanes/tolvanes-clipholder bin/tvres bin/tvstore include/tolvanes/os2res.h \
         lib/cmake/Tolvanes/TolvanesConfig.cmake share/man/man3/RxSort.3 share/man/man7/tolvanes.7 \
         share/man/man1/tvstore.1 share/doc/tolvanes/README.md share/doc/tolvanes/reference.html; do
  [ -e "$root/$f" ] || fail "make install put no $prefix/$f"
done
cp "$src/examples/resources/pick.dlg" "$work/"
printf '%s\n' "call RxFuncAdd 'Tolvane', 'Tolvanes', 'Tolvane'" "say Tolvane('LOAD')" \
  "call RxFuncAdd 'TvDialogLoadFuncs', 'TolvanesDialogs', 'TvDialogLoadFuncs'" \
  "call TvDialogLoadFuncs" "h = TvDialogOpen('pick.dlg')" "say RxWindowQueryText(h)" \
  "say RxSetIcon(h, 'tvdemo', 1) = ''" >"$work/check.rexx"
got=$(cd "$work" && env -u DISPLAY HOME="$work" XDG_RUNTIME_DIR="$work" LD_LIBRARY_PATH="$root/lib" \
        TOLVANES_MODULE_PATH="$root/lib/tolvanes" regina ./check.rexx 2>&1)
[ "$got" = $'1.9\nFruit\n1' ] && echo "ok    a script loads the installed copy" ||
  fail "the script against the installed copy printed: $got"
if ! make -C "$src" --no-print-directory uninstall BUILD="$build" DESTDIR="$stage" PREFIX="$prefix" \
     >"$work/uninstall.log" 2>&1; then
  cat "$work/uninstall.log"; fail "make uninstall"
fi
left=$(cd "$stage" && find . ! -type d)
ours=$(cd "$stage" && find . -type d -iname '*tolvanes*')
[ -z "$left" ] && [ -z "$ours" ] && echo "ok    make uninstall removes every file and folder of ours" ||
  fail "make uninstall left: $left $ours"
restore
[ $fails = 0 ] && rm -rf "$work"
exit $fails
