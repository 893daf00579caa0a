#!/usr/bin/env bash
# Capture under Wine: vornel.exe --json (the answers of VornelDll.dll), vornel.exe capture and
# vornel.exe capture --mask-key in a prefix of the test's own, then the native vornel-sim
# replays both captures.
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
wine "$work/vornel.exe" --json 2>/dev/null | tr -d '\r' >answers.json
wine "$work/vornel.exe" capture -o "$(windows_path "$work/captured.json")" 2>/dev/null
wine "$work/vornel.exe" capture --mask-key "$(windows_path "$work/mask.key")" \
  -o "$(windows_path "$work/masked.json")" 2>/dev/null
end_server
status=0
for file in answers.json captured.json masked.json; do
  if [[ ! -s "$file" ]]; then
    echo "FAILED: vornel.exe wrote no $file"
    exit 1
  fi
done
echo "--- the capture replays to the answers of VornelDll.dll"
python3 "$check" compare --sim "$sim" --answers answers.json --machine captured.json || status=1
echo "--- the masked capture replays to answers of the same shape"
python3 "$check" compare --sim "$sim" --answers answers.json --machine masked.json --masked-from captured.json || status=1
exit $status
