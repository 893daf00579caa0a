#!/bin/sh
# The C example host on Windows: built with this build's MinGW compiler against the build's
# installed tree (the header and the import library, as the Windows package holds them), run
# under Wine beside the installed VornelDll.dll, in a quiet, headless prefix of its own. Its
# lines are checked as on Linux, against the installed vornel.exe. A second host is linked as
# MSVC links one (clang for the MSVC target, lld-link) against the installed VornelDll.lib and
# run beside the same DLL; vornel.exe's JSON is checked against its schema.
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
for file in include/vornel/vornel.h LICENSE "$architecture/VornelDll.dll" "$architecture/libVornelDll.dll.a" \
  "$architecture/VornelDll.lib" "$architecture/VornelDll.def" "$architecture/vornel.exe"; do
  [ -f "$prefix/$file" ] || { echo "FAIL: the install has no $file"; exit 1; }
done
"$compiler" -O2 -Wall -o "$prefix/$architecture/vornel_c_host.exe" "$source/examples/c/vornel_host.c" \
  -I"$prefix/include" "$prefix/$architecture/libVornelDll.dll.a"

case $architecture in
  x86) target=i686-pc-windows-msvc machine=x86 ;;
  x64) target=x86_64-pc-windows-msvc machine=x64 ;;
esac
clang --target=$target -ffreestanding -O1 -c -I"$prefix/include" -o "$work/msvc_import_host.obj" \
  "$source/tests/package/msvc_import_host.c"
lld-link /nologo /subsystem:console /entry:HostEntry /nodefaultlib /machine:$machine \
  /out:"$prefix/$architecture/msvc_import_host.exe" "$work/msvc_import_host.obj" "$prefix/$architecture/VornelDll.lib"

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
# vornel.exe --json as its schema has it, on Windows too.
(cd "$prefix/$architecture" && wine vornel.exe --json 2>>"$work/wine.log") | tr -d '\r' >"$work/facts.json"
python3 - "$source/docs/vornel-json.schema.json" "$work/facts.json" <<'CHECK'
import json, sys
import jsonschema
schema, facts = (json.load(open(path, "rb")) for path in sys.argv[1:])
jsonschema.validate(facts, schema, cls=jsonschema.Draft202012Validator)
CHECK
status=0
(cd "$prefix/$architecture" && wine msvc_import_host.exe 2>>"$work/wine.log") || status=$?
if [ "$status" -ne 138 ]; then
  echo "FAIL: the host linked against VornelDll.lib exits $status, not 138 (a GUID of 38 and a summary)"
  exit 1
fi
sh "$source/tests/package/check_examples.sh" "$work/program.txt" "$work/c.txt"
