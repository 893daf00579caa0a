#!/bin/sh
# Checks that VornelDll.dll loads on Windows XP SP3: every function its import table names
# must be one that XP's system DLLs export, as the list kept beside this script records
# (xp_system_exports.txt: "dll function minimum", with the minimum supported client of each).
# A function newer than XP must be looked up at run time instead of imported.
#
#   check_xp_imports.sh OBJDUMP VornelDll.dll LIST
set -eu
objdump=$1
dll=$2
list=$3

# "dll function" per imported name, the DLL name in lower case. An import by ordinal alone
# has no name to look up and counts as unknown.
imports=$("$objdump" -p "$dll" | awk '
  /^\tDLL Name:/ {name = tolower($3); next}
  /^\tvma:/ {next}
  name != "" && /^\t[0-9a-f]+\t/ {
    if (NF >= 3) print name, $3; else print name, "<ordinal " $2 ">"
    next
  }
  /^$/ {name = ""}')
if [ -z "$imports" ]; then
  echo "FAIL: no imports read from $dll"
  exit 1
fi

failures=$(printf '%s\n' "$imports" | awk -v list="$list" '
  BEGIN {
    while ((getline line < list) > 0) {
      if (line ~ /^#/ || line ~ /^[[:space:]]*$/) continue
      split(line, f, " ")
      minimum[tolower(f[1]) " " f[2]] = f[3]
    }
  }
  {
    key = $1 " " $2
    if (!(key in minimum)) {
      print "FAIL: imports " $2 " from " $1 ", which the list does not name: look up its minimum supported client"
    } else if (minimum[key] != "2000" && minimum[key] != "XP" && minimum[key] != "crt") {
      print "FAIL: imports " $2 " from " $1 ", which Windows " minimum[key] " brought: look it up at run time"
    }
  }')
count=$(printf '%s\n' "$imports" | wc -l)
if [ -n "$failures" ]; then
  printf '%s\n' "$failures"
  echo "VornelDll.dll imports: $(printf '%s\n' "$failures" | wc -l) of $count not on Windows XP"
  exit 1
fi
echo "VornelDll.dll imports: all $count functions are exported by Windows XP's system DLLs"
