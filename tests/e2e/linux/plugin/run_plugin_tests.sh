#!/usr/bin/env bash
# Companion library end to end on Linux: libvornel.so loads libOstrevi.so only from its own
# directory or the host executable's, never from the current directory, PATH or
# LD_LIBRARY_PATH, and DLL_VN_GetHDDInfo / DLL_VN_GetMACInfo return the companion's fields.
# A companion that someone other than root or the library's owner could have put there or
# changed (its owner, its mode, its directory's mode, a link or something other than a file in
# its place) counts as missing, so the one beside the host answers.
# Hostile companions (exactly 4000 bytes without a terminator, six fields, fields of thousands
# of bytes, one that takes ten seconds) are answered as the companion rules say; in the
# AddressSanitizer build a read past the library's answer buffer would end the host.
# With the vornel program as a tenth argument, `vornel explain` is checked to say why a
# companion beside it was not loaded.
# Usage: run_plugin_tests.sh LIBVORNEL HOST COMPANION_LIB COMPANION_HOST COMPANION_PLANTED COMPANION_LONG
#        COMPANION_SIX COMPANION_WIDE COMPANION_SLOW [VORNEL]
set -u
libvornel=$1 host=$2 beside_library=$3 beside_host=$4 planted=$5 long=$6 six=$7 wide=$8 slow=$9 vornel=${10:-}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0 failed=0

# Lays out a fresh library directory, host directory and current directory for one case.
fresh_layout() {
  rm -rf "$work/case"
  mkdir -p "$work/case/lib" "$work/case/host" "$work/case/cwd" "$work/case/elsewhere"
  cp "$libvornel" "$work/case/lib/libvornel.so"
  cp "$host" "$work/case/host/plugin_host"
}

run_host() {  # extra environment assignments may be given as arguments
  (cd "$work/case/cwd" && env "$@" "$work/case/host/plugin_host" "$work/case/lib/libvornel.so")
}

run_host_hdd_only() {
  (cd "$work/case/cwd" && "$work/case/host/plugin_host" "$work/case/lib/libvornel.so" hdd)
}

check() {  # name, output, expected HDD line, expected MAC line
  if [[ "$2" == "$3"$'\n'"$4" ]]; then
    echo "ok: $1"; passed=$((passed + 1))
  else
    echo "FAILED: $1"; echo "  expected: $3 / $4"; echo "  got: ${2//$'\n'/ / }"; failed=$((failed + 1))
  fi
}

check_not_planted() {  # name, output
  if [[ -n "$2" && "$2" != *PLANTED* ]]; then
    echo "ok: $1"; passed=$((passed + 1))
  else
    echo "FAILED: $1 (the planted companion answered, or the host failed)"; echo "  got: ${2//$'\n'/ / }"
    failed=$((failed + 1))
  fi
}

fresh_layout
cp "$beside_library" "$work/case/lib/libOstrevi.so"
check "companion beside the library" "$(run_host)" "HDD=DISK-BESIDE-LIBRARY" "MAC=MAC-BESIDE-LIBRARY"

fresh_layout
cp "$beside_host" "$work/case/host/libOstrevi.so"
check "companion beside the host executable" "$(run_host)" "HDD=DISK-BESIDE-HOST" "MAC=MAC-BESIDE-HOST"

fresh_layout
cp "$beside_library" "$work/case/lib/libOstrevi.so"
cp "$beside_host" "$work/case/host/libOstrevi.so"
check "the library's own directory comes first" "$(run_host)" "HDD=DISK-BESIDE-LIBRARY" "MAC=MAC-BESIDE-LIBRARY"

fresh_layout
cp "$planted" "$work/case/cwd/libOstrevi.so"
check_not_planted "companion only in the current directory is not loaded" "$(run_host)"

fresh_layout
cp "$planted" "$work/case/elsewhere/libOstrevi.so"
check_not_planted "companion only on LD_LIBRARY_PATH is not loaded" \
  "$(run_host LD_LIBRARY_PATH="$work/case/elsewhere")"

fresh_layout
cp "$planted" "$work/case/elsewhere/libOstrevi.so"
check_not_planted "companion only on PATH is not loaded" "$(run_host PATH="$work/case/elsewhere:$PATH")"

# One case of a companion beside the library that may or may not be trusted; the trusted
# companion beside the host answers when it is not. $2 is "library" or "host": who answers.
trust_case() {  # name, who answers, commands that spoil (or keep) the layout
  local name=$1 answers=$2
  shift 2
  fresh_layout
  cp "$planted" "$work/case/lib/libOstrevi.so"
  chmod 0755 "$work/case/lib/libOstrevi.so"
  cp "$beside_host" "$work/case/host/libOstrevi.so"
  (cd "$work/case/lib" && eval "$@") || { echo "FAILED: $name (the layout could not be made)"; failed=$((failed + 1)); return; }
  if [[ $answers == library ]]; then
    check "$name" "$(run_host)" "HDD=DISK-PLANTED" "MAC=MAC-PLANTED"
  else
    # A host that waits on a FIFO is ended after a minute.
    check "$name" "$(cd "$work/case/cwd" && timeout 60 "$work/case/host/plugin_host" "$work/case/lib/libvornel.so")" \
      "HDD=DISK-BESIDE-HOST" "MAC=MAC-BESIDE-HOST"
  fi
}
trust_case "a companion owned by root, writable by its owner only, is loaded" library true
trust_case "a companion writable by its group counts as missing" host chmod g+w libOstrevi.so
trust_case "a companion writable by others counts as missing" host chmod o+w libOstrevi.so
trust_case "a companion in a directory others may write to counts as missing" host chmod 0777 .
trust_case "a companion in a sticky directory of its own owner is loaded" library chmod 1777 .
trust_case "a link in the companion's place counts as missing" host \
  'mv libOstrevi.so ../elsewhere/ && ln -s ../elsewhere/libOstrevi.so libOstrevi.so'
trust_case "a FIFO in the companion's place counts as missing and is never waited on" host \
  'rm libOstrevi.so && mkfifo libOstrevi.so'
trust_case "a directory in the companion's place counts as missing" host 'rm libOstrevi.so && mkdir libOstrevi.so'
if [[ $(id -u) -eq 0 ]]; then
  other=65534  # nobody
  trust_case "a companion owned by another user counts as missing" host chown $other libOstrevi.so
  trust_case "a companion owned by the library file's owner is loaded" library chown $other libOstrevi.so libvornel.so
  trust_case "a companion in a sticky directory of another user counts as missing" host "chmod 1777 . && chown $other ."
else
  echo "skipped: the cases that need files of another user (not root)"
fi

if [[ -n $vornel ]]; then
  fresh_layout
  cp "$vornel" "$work/case/host/vornel"
  cp "$planted" "$work/case/host/libOstrevi.so"
  chmod 0664 "$work/case/host/libOstrevi.so"
  explained=$(cd "$work/case/cwd" && "$work/case/host/vornel" explain 2>&1)
  reason="companion library: no answer: $work/case/host/libOstrevi.so: writable by its group or by others: not loaded"
  if [[ $explained == *"$reason"* && $explained != *PLANTED* ]]; then
    echo "ok: vornel explain says why the companion beside it was not loaded"; passed=$((passed + 1))
  else
    echo "FAILED: vornel explain does not say why the companion was not loaded"
    grep -i companion <<< "$explained" | head -3 | sed 's/^/  /'; failed=$((failed + 1))
  fi
fi

fresh_layout
cp "$long" "$work/case/lib/libOstrevi.so"
long_disk=$(printf "D%.0s" $(seq 1 3985))
check "an answer of 4000 bytes without a terminator ends there" "$(run_host)" "HDD=$long_disk" "MAC=MAC-LONG"

fresh_layout
cp "$six" "$work/case/lib/libOstrevi.so"
check "an answer of six fields: the first five count" "$(run_host)" "HDD=DISK-SIX" "MAC=MAC-SIX"

fresh_layout
cp "$wide" "$work/case/lib/libOstrevi.so"
check "fields of thousands of bytes are taken whole" "$(run_host)" \
  "HDD=$(printf "D%.0s" $(seq 1 2600))" "MAC=$(printf "M%.0s" $(seq 1 1300))"

# The one slow case: a single call, so the ten seconds are spent once.
fresh_layout
cp "$slow" "$work/case/lib/libOstrevi.so"
started=$SECONDS
slow_output=$(run_host_hdd_only)
if [[ "$slow_output" == "HDD=DISK-SLOW" && $((SECONDS - started)) -ge 9 ]]; then
  echo "ok: a companion that takes ten seconds is waited for and answers"; passed=$((passed + 1))
else
  echo "FAILED: the slow companion"; echo "  got: $slow_output after $((SECONDS - started)) s"; failed=$((failed + 1))
fi

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
