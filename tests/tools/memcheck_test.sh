#!/bin/sh
# The native setupkit under valgrind's memcheck on the sample product: pack,
# pack --plan, list, test and extract, each failing on any error memcheck
# reports (a value used uninitialised, a read or write out of bounds, a
# definite leak), which the sanitizer tree does not see all of.
# Without valgrind, the product or the stub: skipped with status 77, or
# failed under CI=true.
# usage: memcheck_test.sh SETUPKIT PRODUCT_DIR STUB UNINSTALLER
set -u
setupkit=$1
product=$2
stub=$3
uninstaller=$4
. "$(dirname "$0")/../support/capability.sh"
command -v valgrind >/dev/null 2>&1 || skip_unless_ci "valgrind is not installed (make deps installs it)"
[ -d "$product" ] || skip_unless_ci "$product is missing ('make product' builds it)"
for f in "$stub" "$uninstaller"; do
  [ -f "$f" ] || skip_unless_ci "$f is not built (make dist)"
done
work=$(mktemp -d "${TMPDIR:-/tmp}/setupkit-memcheck.XXXXXX") || exit 2
trap 'rm -rf "$work"' EXIT
status=0
run() {
  what=$1
  shift
  if valgrind -q --error-exitcode=99 --track-origins=yes --leak-check=full --errors-for-leak-kinds=definite \
      "$setupkit" "$@" >"$work/output" 2>&1; then
    echo "ok: setupkit $what"
  else
    code=$?
    cat "$work/output"
    [ "$code" -eq 99 ] && why="memcheck found errors" || why="exit status $code"
    echo "FAILED: setupkit $what: $why"
    status=1
  fi
}
run pack pack "$product" -o "$work/Setup.exe" --stub "$stub" --uninstaller "$uninstaller" --quiet
run "pack --plan" pack "$product" --plan --stub "$stub" --uninstaller "$uninstaller"
run list list "$work/Setup.exe"
run test test "$work/Setup.exe"
run extract extract "$work/Setup.exe" -C "$work/extracted" --quiet
exit $status
