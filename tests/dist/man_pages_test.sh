#!/usr/bin/env bash
# The man pages follow the programs: every long option a program's --help lists is described
# in its man page, and every exit status its --help names is in the page's EXIT STATUS with
# the same meaning (its first word).
#   man_pages_test.sh BIN_DIR MAN_DIR PROGRAM...
set -uo pipefail
BIN=$1 MAN=$2
shift 2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# "0 success, 1 bad arguments, 2 the song ..." -> "0 success", "1 bad", "2 the", one a line.
statuses() { tr '\n' ' ' | grep -o -E '(^|[:,]) *[0-9]+ [a-z]+' | sed -E 's/^[:,]? *//' | sort -u; }

for program in "$@"; do
  page=$MAN/$program.1
  [ -f "$page" ] || { fail "no man page $page"; continue; }
  help=$(QT_QPA_PLATFORM=offscreen "$BIN/$program" --help 2>&1) ||
    { fail "$program --help exited with $?"; continue; }
  text=$(sed 's/\\-/-/g' "$page")  # groff's hyphen escape
  found=0
  for option in $(grep -o -E -- '--[a-z0-9][a-z0-9-]*' <<<"$help" | sort -u); do
    found=$((found + 1))
    grep -q -E -- "(^|[^a-z0-9-])$option([^a-z0-9-]|\$)" <<<"$text" ||
      fail "$program.1 lacks $option, which '$program --help' lists"
  done
  [ $found -gt 0 ] || fail "'$program --help' lists no option: $help"

  helped=$(sed -n '/^Exit status:/,/^$/p' <<<"$help" | sed 's/^Exit status:/:/' | statuses)
  paged=$(sed -n '/^\.SH EXIT STATUS/,/^\.SH/{/^\./!p}' <<<"$text" | sed '1s/^/: /' | statuses)
  while read -r status; do
    [ -z "$status" ] || grep -q -x -- "$status" <<<"$paged" ||
      fail "$program.1's EXIT STATUS lacks \"$status...\", which '$program --help' gives"
  done <<<"$helped"
done
[ $failures -eq 0 ] && echo "man pages test passed"
exit $((failures > 0))
