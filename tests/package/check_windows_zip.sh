#!/bin/sh
# The Windows package: `cpack -G ZIP` in the Linux build gathers the installs of the 32-bit and
# 64-bit Windows builds into one zip; it holds each DLL (of its own architecture, with its
# version resource's version in the name of the zip), its import library and vornel.exe under
# x86/ and x64/, and the header.
#
#   check_windows_zip.sh LINUX-BUILD WORK
set -eu
build=$(cd "$1" && pwd)
mkdir -p "$2"
work=$(cd "$2" && pwd)
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

rm -rf "$work"
mkdir -p "$work"
(cd "$work" && cpack -G ZIP --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log") ||
  { cat "$work/cpack.log"; exit 1; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
zip="$work/vornel-$version-windows.zip"
[ -f "$zip" ] || { echo "FAIL: cpack made no $zip"; exit 1; }
top="vornel-$version-windows"
listing=$(unzip -Z1 "$zip")
for path in include/vornel/vornel.h x86/VornelDll.dll x86/libVornelDll.dll.a x86/vornel.exe \
  x64/VornelDll.dll x64/libVornelDll.dll.a x64/vornel.exe; do
  printf '%s\n' "$listing" | grep -qx "$top/$path" || fail "the zip has no $path"
done
unzip -q "$zip" -d "$work/unpacked"
for pair in x86:pei-i386:i686-w64-mingw32-objdump x64:pei-x86-64:x86_64-w64-mingw32-objdump; do
  architecture=${pair%%:*}
  rest=${pair#*:}
  format=${rest%%:*}
  objdump=${rest#*:}
  dll="$work/unpacked/$top/$architecture/VornelDll.dll"
  [ -f "$dll" ] || continue
  actual=$("$objdump" -f "$dll" | awk '/file format/ {print $NF}')
  [ "$actual" = "$format" ] || fail "$architecture/VornelDll.dll is $actual, not $format"
  exports=$("$objdump" -p "$dll" | awk '/^\[Ordinal\/Name Pointer\] Table/ {t = 1; next} t && /^\t\[/ {n++} t && /^$/ {t = 0} END {print n + 0}')
  [ "$exports" -eq 18 ] || fail "$architecture/VornelDll.dll exports $exports names, not 18"
done
if [ "$failures" -ne 0 ]; then
  echo "Windows zip: $failures problem(s)"
  exit 1
fi
echo "Windows zip: $(printf '%s\n' "$listing" | grep -vc '/$') files, both DLLs with their import libraries and the header"
