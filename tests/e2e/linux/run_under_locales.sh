#!/bin/sh
# Runs the host program once under the C locale and once under each Turkish locale (where
# tolower('I') is not 'i'; the 8-bit one also has letters above 0x7F), each in a fresh
# process so that every run loads the WMI snapshot itself, and checks that every export
# answers the same bytes. The locales are made with localedef into a folder of the test's
# own (LOCPATH), so the machine's own locales are neither needed nor touched.
#   run_under_locales.sh HOST LIBRARY
set -eu
host=$1 library=$2
if ! command -v localedef >/dev/null 2>&1 || [ ! -e /usr/share/i18n/locales/tr_TR ]; then
  echo "localedef or the tr_TR locale source is missing (Debian's locales package): skipped"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/locales"
for locale in tr_TR.UTF-8 tr_TR.ISO-8859-9; do
  # localedef warns about some sources and exits 1 although the locale is usable; a locale
  # that was not made shows up as a failed run below.
  localedef -i tr_TR -f "${locale#tr_TR.}" "$work/locales/$locale" >"$work/localedef.log" 2>&1 || true
done
LC_ALL=C "$host" "$library" --answers-under-locale C >"$work/C"
status=0
for locale in tr_TR.UTF-8 tr_TR.ISO-8859-9; do
  if ! LOCPATH="$work/locales" "$host" "$library" --answers-under-locale "$locale" >"$work/$locale"; then
    echo "the host failed under $locale" >&2
    cat "$work/localedef.log" >&2
    status=1
    continue
  fi
  if ! diff -u "$work/C" "$work/$locale"; then
    echo "answers under $locale differ from those under C" >&2
    status=1
  fi
done
[ "$status" -eq 0 ] && echo "$(wc -l <"$work/C") answers alike under C, tr_TR.UTF-8 and tr_TR.ISO-8859-9"
exit "$status"
