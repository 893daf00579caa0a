#!/bin/sh
# The C example host on Windows: built with this build's MinGW compiler against the build's
# installed tree (the header and the import library, as the Windows package holds them), run
# under Wine beside the installed VornelDll.dll, in a quiet, headless prefix of its own. Its
# lines are checked as on Linux, against the installed vornel.exe.
#
#   run_wine_example.sh BUILD SOURCE WORK C-COMPILER ARCHITECTURE(x86|x64)
set -eu
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
mkdir -p "$3"
work=$(cd "$3" && pwd)
compiler=$4
architecture=$5

rm -rf "$work"
mkdir -p "$work"
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log"
for file in include/vornel/vornel.h "$architecture/VornelDll.dll" "$architecture/libVornelDll.dll.a" \
  "$architecture/vornel.exe"; do
  [ -f "$prefix/$file" ] || { echo "FAIL: the install has no $file"; exit 1; }
done
"$compiler" -O2 -Wall -o "$prefix/$architecture/vornel_c_host.exe" "$source/examples/c/vornel_host.c" \
  -I"$prefix/include" "$prefix/$architecture/libVornelDll.dll.a"

export WINEPREFIX="$work/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
case $architecture in
  x86) export WINEARCH=win32 ;;
  x64) export WINEARCH=win64 ;;
esac
end_server() {
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
}
trap end_server EXIT
wineboot -i >"$work/wine.log" 2>&1
wineserver -w
run() { (cd "$prefix/$architecture" && wine "$1" 2>>"$work/wine.log") | tr -d '\r'; }
run vornel_c_host.exe >"$work/c.txt"
run vornel.exe >"$work/program.txt"
sh "$source/tests/package/check_examples.sh" "$work/program.txt" "$work/c.txt"
