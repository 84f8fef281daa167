#!/usr/bin/env bash
# Checks scripts/retried-tests over ctest logs written here in ctest's own
# record format: the retried tests are listed, every sanitizer report is named
# with its test and kind, and with --sanitizer-reports-fail a report fails the
# run even when the test's retry passed.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
script="$root/scripts/retried-tests"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failures=0

# One attempt of a test: name, result (Passed or Failed), then its output lines.
attempt() {
  local name="$1" result="$2"
  shift 2
  printf '1/3 Testing: %s\n1/3 Test: %s\nCommand: "/bin/%s"\nDirectory: /build\n' "$name" "$name" "$name"
  printf '"%s" start time: Dec 31 00:13 UTC\nOutput:\n----------------------------------------------------------\n' "$name"
  local line
  for line in "$@"; do printf '%s\n' "$line"; done
  printf '<end of output>\nTest time =   0.01 sec\n----------------------------------------------------------\n'
  printf 'Test %s.\n"%s" end time: Dec 31 00:13 UTC\n"%s" time elapsed: 00:00:00\n' "$result" "$name" "$name"
  printf -- '----------------------------------------------------------\n\n'
}

# Runs the script; compares its exit status and its whole output with the expected ones.
expect() {
  local what="$1" status="$2" expected="$3"
  shift 3
  local output actual
  output="$("$script" "$@" 2>&1)"
  actual=$?
  if [ "$actual" != "$status" ] || [ "$output" != "$expected" ]; then
    printf 'FAILED: %s\n  exit status %s (expected %s)\n  output:\n%s\n  expected:\n%s\n' "$what" "$actual" "$status" "$output" "$expected"
    failures=$((failures + 1))
  fi
}

{
  printf 'Start testing: Dec 31 00:13 UTC\n----------------------------------------------------------\n'
  # The first run stopped at a data race, the retry passed: ctest counts it as passed.
  attempt Streamer.Owns Failed '[ RUN      ] Streamer.Owns' '==================' \
    'WARNING: ThreadSanitizer: data race (pid=4711)' '  Write of size 8 at 0x7b0400000010 by thread T2:' \
    'ThreadSanitizer: reported 1 warnings'
  attempt Streamer.Owns Passed '[       OK ] Streamer.Owns (3 ms)'
  # Two reports of different kinds in two attempts, one kind twice: each kind is named once.
  attempt Thumbnails.Order Failed '==12==ERROR: LeakSanitizer: detected memory leaks' \
    'Direct leak of 48 byte(s) in 1 object(s) allocated from:'
  attempt Thumbnails.Order Failed '==13==ERROR: AddressSanitizer: heap-use-after-free on address 0x602000000010 at pc 0x55 bp 0x7f sp 0x7f' \
    '==13==ERROR: LeakSanitizer: detected memory leaks'
  attempt Math.Cast Failed '/src/Math.cpp:12:7: runtime error: 1e+10 is outside the range of representable values of type int'
  # Report words outside a test's output, and a failure that is no report, name nothing.
  attempt 'WARNING: ThreadSanitizer: data race' Passed 'ok'
  attempt Timing.Flaky Failed 'Expected: (elapsed) < (limit)' 'WARNING: AddressSanitizer failed to allocate 0x10000000000 bytes'
  attempt Timing.Flaky Passed 'ok'
  printf 'End testing: Dec 31 00:14 UTC\n'
} >"$scratch/reports.log"

listing='tests that passed only on their retry: 2
  Streamer.Owns
  Timing.Flaky
tests whose output holds a sanitizer report: 3
  Math.Cast: UndefinedBehaviorSanitizer: runtime error
  Streamer.Owns: ThreadSanitizer: data race
  Thumbnails.Order: LeakSanitizer: detected memory leaks, AddressSanitizer: heap-use-after-free'
expect "reports are listed; without the option they do not fail" 0 "$listing" "$scratch/reports.log"
expect "with the option a report fails the run although ctest passed" 1 "$listing" --sanitizer-reports-fail "$scratch/reports.log"

{
  attempt Quiet.One Passed 'ok'
  attempt Quiet.Two Failed 'boom'
  attempt Quiet.Two Passed 'ok'
} >"$scratch/clean.log"
expect "a log without reports passes with the option" 0 'tests that passed only on their retry: 1
  Quiet.Two
tests whose output holds a sanitizer report: 0' --sanitizer-reports-fail "$scratch/clean.log"

expect "a missing log" 2 "retried-tests: cannot read $scratch/missing.log" --sanitizer-reports-fail "$scratch/missing.log"
expect "a folder for a log" 2 "retried-tests: cannot read $scratch" "$scratch"
expect "an unknown option" 2 "usage: scripts/retried-tests [--sanitizer-reports-fail] <LastTest.log>" --fail "$scratch/clean.log"
expect "no log" 2 "usage: scripts/retried-tests [--sanitizer-reports-fail] <LastTest.log>"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) of scripts/retried-tests failed"
  exit 1
fi
echo "scripts/retried-tests: all checks passed"
