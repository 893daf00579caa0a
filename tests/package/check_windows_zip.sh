#!/bin/sh
# The Windows package: `cpack -G ZIP` in the Linux build gathers the installs of the 32-bit and
# 64-bit Windows builds into one zip; it holds each DLL (of its own architecture, with its
# version resource's version in the name of the zip), its import libraries (libVornelDll.dll.a
# for MinGW, VornelDll.lib for MSVC), its module-definition file and vornel.exe under x86/ and
# x64/, the header and the licence. Nothing in it names the folders it was built in, and each
# DLL's version resource carries the copyright and the company.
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
for path in LICENSE include/vornel/vornel.h \
  x86/VornelDll.dll x86/libVornelDll.dll.a x86/VornelDll.lib x86/VornelDll.def x86/vornel.exe \
  x64/VornelDll.dll x64/libVornelDll.dll.a x64/VornelDll.lib x64/VornelDll.def x64/vornel.exe; do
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
  # The version resource is UTF-16: its texts are looked for with every other byte dropped.
  resource=$(tr -d '\000' <"$dll")
  for text in "LegalCopyright" "The Vornel authors" "CompanyName" "MIT"; do
    printf '%s' "$resource" | grep -qF "$text" || fail "$architecture/VornelDll.dll's version resource lacks \"$text\""
  done
  # Both import libraries list the eighteen names.
  for library in libVornelDll.dll.a VornelDll.lib; do
    names=$("$objdump" -t "$work/unpacked/$top/$architecture/$library" | grep -c '__imp_.*DLL_VN_' || true)
    [ "$names" -eq 18 ] || fail "$architecture/$library imports $names names, not 18"
  done
done
# No path of the build machine in any file of the zip: the build trees, the source tree.
for build_tree in $(sed -n 's/^VORNEL_WINDOWS_BUILDS:[A-Z]*=//p' "$build/CMakeCache.txt" | tr ';' ' ') \
  "$(sed -n 's/^CMAKE_HOME_DIRECTORY:[A-Z]*=//p' "$build/CMakeCache.txt")"; do
  found=$(grep -rlF "$build_tree" "$work/unpacked" || true)
  [ -z "$found" ] || fail "these files name the build's folder $build_tree: $found"
done
[ "$(unzip -p "$zip" "$top/LICENSE" | head -n 1)" = "MIT License" ] || fail "the zip's LICENSE is not the MIT licence"
if [ "$failures" -ne 0 ]; then
  echo "Windows zip: $failures problem(s)"
  exit 1
fi
echo "Windows zip: $(printf '%s\n' "$listing" | grep -vc '/$') files, both DLLs with their import libraries and the header"
