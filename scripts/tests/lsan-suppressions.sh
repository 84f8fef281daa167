#!/usr/bin/env bash
# Checks the LeakSanitizer suppressions of the test run
# (scripts/sanitizers/lsan.supp) with a program built with AddressSanitizer:
#   lsan-suppressions.sh <LeakProbe binary>
# - the C library's leak of a locale looked up by name under LOCPATH is
#   reported without the list and not with it;
# - with the list, a leak of the program's own, one the C library allocated
#   elsewhere, and the program's own beside the locale's, are still reported.
set -uo pipefail
if [ $# -ne 1 ] || [ ! -x "$1" ]; then
  echo "usage: lsan-suppressions.sh <LeakProbe binary>" >&2
  exit 2
fi
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
probe="$1"
list="$root/scripts/sanitizers/lsan.supp"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/locales"
failures=0

# run OPTIONS ACTION...: runs the probe under LOCPATH with LSAN_OPTIONS=OPTIONS;
# sets $status and $report (its standard error).
run() {
  local options="$1"
  shift
  LOCPATH="$scratch/locales" ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="print_suppressions=1${options:+:$options}" "$probe" "$@" 2>"$scratch/stderr"
  status=$?
  report="$(cat "$scratch/stderr")"
}

# expect WHAT CONDITION-STATUS: one line per check, the report shown on failure.
expect() {
  if [ "$2" -eq 0 ]; then
    echo "ok   $1"
  else
    echo "FAIL $1 (exit $status)"
    sed 's/^/     | /' <<<"$report"
    failures=$((failures + 1))
  fi
}

leaked() { [ $status -ne 0 ] && grep -q "LeakSanitizer: detected memory leaks" <<<"$report"; }
# LeakSanitizer lists the entries it used (print_suppressions, on by default here).
suppressed_by_entry() { grep -qE '^ +[0-9]+ +[0-9]+ __argz_add_sep$' <<<"$report"; }

run "" locale
expect "without the list the locale lookup's leak is reported in __argz_add_sep (else the entry can go)" \
  $(leaked && grep -q "in __argz_add_sep" <<<"$report"; echo $?)

run "suppressions=$list" locale
expect "with the list the locale lookup's leak is not reported, its entry used" \
  $([ $status -eq 0 ] && ! grep -q "detected memory leaks" <<<"$report" && suppressed_by_entry; echo $?)

run "suppressions=$list" own
expect "with the list a leak of the program's own is reported" $(leaked && grep -q "in LeakOwnBlock" <<<"$report"; echo $?)

run "suppressions=$list" library
expect "with the list a leak the C library allocated elsewhere (getline's buffer) is reported" \
  $(leaked && grep -q "getdelim" <<<"$report"; echo $?)

run "suppressions=$list" locale own
expect "with the list, of the locale's leak and the program's own in one run, only the program's own is reported" \
  $(leaked && grep -q "in LeakOwnBlock" <<<"$report" && grep -q " 1 allocation(s)" <<<"$report" && ! grep -q "in __argz_add_sep" <<<"$report" &&
    suppressed_by_entry; echo $?)

[ $failures -eq 0 ]
