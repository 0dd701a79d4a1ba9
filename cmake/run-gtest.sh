#!/bin/sh
# Runs a GoogleTest program for CTest, which sees only the exit status, by
# the command line that runs it (under Wine, in a driver case's prefix):
# the program's own failure fails; a run in which no test ran (a filter that
# matches none) fails; a run that skipped a test exits with 77, which the
# entry's SKIP_RETURN_CODE shows as skipped. A skip never hides a failure.
# Usage: run-gtest.sh COMMAND [ARGS...]
log=$(mktemp "${TMPDIR:-/tmp}/setupkit-gtest.XXXXXX") || exit 2
trap 'rm -f "$log"' EXIT
"$@" >"$log" 2>&1
status=$?
cat "$log"
[ "$status" -eq 0 ] || exit "$status"
if ! grep -Eq '^\[==========\] [1-9][0-9]* tests? from .* ran\.' "$log"; then
  echo "run-gtest.sh: no test ran (a filter that matches none?)"
  exit 1
fi
if grep -q '^\[  SKIPPED \] ' "$log"; then
  echo "run-gtest.sh: passed, but a test skipped: the entry counts as skipped"
  exit 77
fi
exit 0
