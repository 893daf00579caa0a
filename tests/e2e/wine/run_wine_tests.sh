#!/bin/sh
# End to end under Wine: host programs built with MinGW load the real VornelDll.dll in a
# prefix of this run's own and check it case by case.
#
#   run_wine_tests.sh PATHS
#
# PATHS (written by the build) names the work directory, the programs and the architecture
# (win32 or win64). The run makes one fresh, quiet, headless prefix of that architecture under
# the work directory, lays out its drives and drive
# C's label and serial, runs every case against one wineserver, and ends only that prefix's
# server. Wine's own messages go to wine.log in the work directory; the run prints one line
# per case and the lines of failed checks.
set -eu

. "$1"

export WINEPREFIX="$work/prefix"
export WINEARCH="${wine_arch:-win32}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
log="$work/wine.log"

# What the prefix is made to answer.
volume_label=VORNELTEST
volume_serial=1a2b3c4d
drives='C:=3,D:=3,E:=5'

stage="$WINEPREFIX/drive_c/vornel-tests"
stage_windows='C:\vornel-tests'
planted="$stage/planted"

end_server() {
  if [ -d "$WINEPREFIX" ]; then
    wineserver -k >>"$log" 2>&1 || true
    wineserver -w >>"$log" 2>&1 || true
  fi
}

make_prefix() {
  end_server
  rm -rf "$WINEPREFIX" "$work/drive-d" "$work/drive-e"
  mkdir -p "$work/drive-d" "$work/drive-e"
  : >"$log"
  wineboot -i >>"$log" 2>&1
  # Drives C (fixed), D (fixed) and E (optical); without Z:, which would map the whole
  # Linux tree as one more fixed drive. The drive types are read when the server starts.
  rm -f "$WINEPREFIX/dosdevices/z:"
  ln -s "$work/drive-d" "$WINEPREFIX/dosdevices/d:"
  ln -s "$work/drive-e" "$WINEPREFIX/dosdevices/e:"
  # In a 64-bit prefix the key the server reads is the 64-bit view's.
  view=
  [ "$WINEARCH" = win64 ] && view=/reg:64
  wine reg add 'HKLM\Software\Wine\Drives' /v e: /d cdrom /f $view >>"$log" 2>&1
  printf '%s' "$volume_label" >"$WINEPREFIX/drive_c/.windows-label"
  printf '%s' "$volume_serial" >"$WINEPREFIX/drive_c/.windows-serial"
  wineserver -w
  # One server for all the cases, ended by end_server.
  wineserver -p >>"$log" 2>&1
}

# Directories of the cases, each holding what a host would ship together.
stage_files() {
  rm -rf "$stage"
  mkdir -p "$stage/together" "$stage/companion" "$stage/library-companion/app" \
    "$stage/executable-companion/library" "$stage/backend" "$planted"
  cp "$dll" "$exports_host" "$import_library_host" "$vornel_program" "$stage/together/"
  cp "$dll" "$exports_host" "$companion_beside" "$stage/companion/"
  cp "$dll" "$companion_beside" "$stage/library-companion/"
  cp "$exports_host" "$stage/library-companion/app/"
  cp "$exports_host" "$companion_beside" "$stage/executable-companion/"
  cp "$dll" "$stage/executable-companion/library/"
  cp "$backend_host" "$companion_beside" "$ini" "$stage/backend/"
  # The same host under a name of its own, which the prefix reports Windows 98 to.
  cp "$backend_host" "$stage/backend/vornel_9x_host.exe"
  # A companion that must never be loaded: in the current directory of every case, and on
  # the PATH.
  cp "$companion_planted" "$planted/"
}

cases=0
failed=0

# run_case NAME [VARIABLE=VALUE ...] -- PROGRAM ARGUMENTS...: runs a Windows program from the
# planted directory and reports its result.
run_case() {
  name=$1
  shift
  settings=
  while [ "$1" != -- ]; do
    settings="$settings $1"
    shift
  done
  shift
  cases=$((cases + 1))
  if output=$(cd "$planted" && env WINEPATH="$stage_windows\\planted" $settings wine "$@" 2>>"$log"); then
    status=0
  else
    status=$?
  fi
  # Windows programs end their lines with CR LF.
  output=$(printf '%s\n' "$output" | tr -d '\r')
  if [ "$status" -eq 0 ]; then
    summary=$(printf '%s\n' "$output" | tail -n 1)
    printf 'ok    %s (%s)\n' "$name" "${summary#*: }"
  else
    failed=$((failed + 1))
    printf 'FAIL  %s (exit %s)\n' "$name" "$status"
    printf '%s\n' "$output" | sed 's/^/      /'
  fi
}

# The vornel program prints every fact; it must run and print the CPU serial the exports give.
check_vornel_program() {
  cases=$((cases + 1))
  if text=$(cd "$planted" && wine "$stage_windows\\together\\vornel.exe" 2>>"$log") &&
    json=$(cd "$planted" && wine "$stage_windows\\together\\vornel.exe" --json=1 2>>"$log") &&
    printf '%s\n' "$text" | tr -d '\r' | grep -q '^CPU serial: *[0-9A-F]' &&
    printf '%s\n' "$json" | tr -d '\r' | grep -q '^{"summary":.*"hardwareLengths":"[0-9]*,[0-9]*,[0-9]*"}$'; then
    printf 'ok    vornel program: %s lines\n' "$(printf '%s\n' "$text" | wc -l)"
  else
    failed=$((failed + 1))
    printf 'FAIL  vornel program\n'
    printf '%s\n%s\n' "${text:-}" "${json:-}" | sed 's/^/      /'
  fi
}

# A physical-memory section over a file that this script cuts short while the host holds it:
# its pages then fault when read, and the library's read must answer 0 rather than crash.
check_cut_section() {
  cases=$((cases + 1))
  file="$stage/backend/cut-section.bin"
  rm -f "$file" "$file.ready"
  (cd "$planted" && exec wine "$stage_windows\\backend\\vornel_win32_backend_host.exe" \
    --cut-section "$stage_windows\\backend\\cut-section.bin" >"$work/cut-section.out" 2>>"$log") &
  host=$!
  tries=0
  while [ ! -e "$file.ready" ] && [ "$tries" -lt 300 ] && kill -0 "$host" 2>/dev/null; do
    sleep 0.1
    tries=$((tries + 1))
  done
  [ -e "$file.ready" ] && truncate -s 0 "$file"
  if wait "$host"; then
    printf 'ok    cut section (%s)\n' "$(tr -d '\r' <"$work/cut-section.out" | tail -n 1 | sed 's/^[^:]*: //')"
  else
    failed=$((failed + 1))
    printf 'FAIL  cut section\n'
    tr -d '\r' <"$work/cut-section.out" | sed 's/^/      /'
  fi
  rm -f "$file" "$file.ready"
}

mkdir -p "$work"
trap end_server EXIT
trap 'exit 130' INT TERM
make_prefix
stage_files

no_wmi='WINEDLLOVERRIDES=mscoree,mshtml,wbemprox='
together="$stage_windows\\together"

run_case backend -- "$stage_windows\\backend\\vornel_win32_backend_host.exe" \
  --label "$volume_label" --serial "$volume_serial" --drives "$drives" \
  --companion "$stage_windows\\backend\\Ostrevi.dll" --answer 'one;two;MAC-BESIDE;DISK-BESIDE;five' \
  --ini "$stage_windows\\backend\\vornel_test.ini"
check_cut_section
# Wine's per-program version setting, as a compatibility layer would report it.
wine reg add 'HKCU\Software\Wine\AppDefaults\vornel_9x_host.exe' /v Version /d win98 /f >>"$log" 2>&1
run_case 'reported Windows 9x' "$no_wmi" -- "$stage_windows\\backend\\vornel_9x_host.exe" --reported-9x
run_case calling -- "$together\\vornel_wine_host.exe" calling
run_case transfer -- "$together\\vornel_wine_host.exe" transfer
run_case 'identity without WMI' "$no_wmi" -- "$together\\vornel_wine_host.exe" identity
run_case 'identity with WMI' -- "$together\\vornel_wine_host.exe" identity-wmi
run_case 'no companion where the library looks' -- "$together\\vornel_wine_host.exe" companion
run_case 'companion beside library and host' -- "$stage_windows\\companion\\vornel_wine_host.exe" companion \
  --disk DISK-BESIDE --macs MAC-BESIDE
run_case 'companion beside the library' -- "$stage_windows\\library-companion\\app\\vornel_wine_host.exe" companion \
  --library "$stage_windows\\library-companion\\VornelDll.dll" --disk DISK-BESIDE --macs MAC-BESIDE
run_case 'companion beside the host executable' -- "$stage_windows\\executable-companion\\vornel_wine_host.exe" \
  companion --library "$stage_windows\\executable-companion\\library\\VornelDll.dll" \
  --disk DISK-BESIDE --macs MAC-BESIDE
run_case 'import library' -- "$together\\vornel_import_library_host.exe"
run_case 'version resource' -- "$together\\vornel_wine_host.exe" version --version "$version"
check_vornel_program

echo "wine end to end: $cases cases, $failed failed"
[ "$failed" -eq 0 ]
