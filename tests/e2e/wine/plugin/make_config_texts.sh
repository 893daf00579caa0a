#!/usr/bin/env bash
# Writes the configuration texts the Wine host-configuration tests embed, and one resource
# script per text that embeds it as VORNEL_INI (type 23).
# Usage: make_config_texts.sh OUTPUT_DIRECTORY
set -eu
out=$1
mkdir -p "$out"

printf '%s\r\n' 'top=before any section' '[System] # the one section the library reads' 'Mac_Tcp = 1' \
  ' indented=ignored' '#comment=ignored' 'empty=' 'space= ' 'trailing=x  ' '[A]B]' 'k=v # kept' '[]' \
  'k2=still A]B' '[system]' 'MAC_TCP=2' > "$out/crlf.ini"
tr -d '\r' < "$out/crlf.ini" > "$out/lf.ini"
{
  printf '[SYSTEM]\nMAC_TCP=1\n'
  for i in $(seq 1 600); do printf '# filler line %04d\n' "$i"; done
  printf 'LAST=end of text'
} > "$out/large.ini"
printf '[SYSTEM]\r\nMAC_TCP=1\r\n' | iconv -f ASCII -t UTF-16 > "$out/utf16.ini"

for text in crlf lf large utf16; do
  printf 'VORNEL_INI 23 "%s"\n' "$out/$text.ini" > "$out/$text.rc"
done
