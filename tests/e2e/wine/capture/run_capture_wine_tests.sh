#!/usr/bin/env bash
# Capture under Wine: vornel.exe --json=1 (the answers of VornelDll.dll), vornel.exe capture and
# vornel.exe capture --mask-key in a prefix of the test's own, with Wine's WMI and without it,
# then the native vornel-sim replays every capture.
# Usage: run_capture_wine_tests.sh WINEPREFIX VORNEL_EXE VORNELDLL VORNEL_SIM REPLAY_CHECK
set -u
export WINEPREFIX=$1 WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
program=$2 dll=$3 sim=$4 check=$5
if [[ ! -x "$sim" ]]; then
  echo "skipped: no native vornel-sim at $sim (build the native tree first)"
  exit 77
fi

end_server() { wineserver -k >/dev/null 2>&1; wineserver -w >/dev/null 2>&1; }
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  wineboot -i >/dev/null 2>&1
  wineserver -w
fi
end_server
work=$(mktemp -d)
trap 'end_server; rm -rf "$work"' EXIT
cp "$program" "$work/vornel.exe"
cp "$dll" "$work/VornelDll.dll"
windows_path() { local p=${1//\//\\}; echo "Z:$p"; }

cd "$work"
status=0
# capture_and_replay TITLE OVERRIDES DIR: the answers, a capture and a masked capture with those
# DLL overrides, then both replays.
capture_and_replay() {
  local title=$1 overrides=$2 dir="$work/$3"
  mkdir -p "$dir"
  WINEDLLOVERRIDES=$overrides wine "$work/vornel.exe" --json=1 2>/dev/null | tr -d '\r' >"$dir/answers.json"
  WINEDLLOVERRIDES=$overrides wine "$work/vornel.exe" capture -o "$(windows_path "$dir/captured.json")" 2>/dev/null
  WINEDLLOVERRIDES=$overrides wine "$work/vornel.exe" capture --mask-key "$(windows_path "$dir/mask.key")" \
    -o "$(windows_path "$dir/masked.json")" 2>/dev/null
  end_server
  local file
  for file in answers.json captured.json masked.json; do
    if [[ ! -s "$dir/$file" ]]; then
      echo "FAILED: $title: vornel.exe wrote no $file"
      status=1
      return
    fi
  done
  echo "--- $title: the capture replays to the answers of VornelDll.dll"
  python3 "$check" compare --sim "$sim" --answers "$dir/answers.json" --machine "$dir/captured.json" || status=1
  echo "--- $title: the masked capture replays to answers of the same shape"
  python3 "$check" compare --sim "$sim" --answers "$dir/answers.json" --machine "$dir/masked.json" \
    --masked-from "$dir/captured.json" || status=1
}

capture_and_replay "with WMI" "mscoree,mshtml=" wmi
# Wine's WMI provider left out: every fact comes from its native source (drives, adapter
# tables, TCP rows, sockets, registry, firmware area).
capture_and_replay "without WMI" "mscoree,mshtml=;wbemprox=" native
exit $status
