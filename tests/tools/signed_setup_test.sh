#!/bin/sh
# A setup made by setupkit pack from the sample product, which carries the
# product's identity (its version resource and the icon of its SETUP.ICO,
# in a resource section the packer rewrote), signed with a throwaway
# certificate (sign_setup.sh, as the driver's signed case does it):
# osslsigncode verifies the signature, windres (binutils, a reader of
# resources of its own) finds the identity, and setupkit still lists and
# tests every entry, as the signature lies behind the archive where the
# engine never reads. The same setup cut short is refused and said to be
# cut short.
# Usage: signed_setup_test.sh SETUPKIT SAMPLE_PRODUCT STUB...
# (the first stub that exists is used; none: skipped with status 77, or
# failed under CI=true)
set -eu
setupkit=$1
product=$2
shift 2
stub=""
for candidate in "$@"; do
  if [ -f "$candidate" ]; then stub=$candidate; break; fi
done
. "$(dirname "$0")/../support/capability.sh"
[ -n "$stub" ] || skip_unless_ci "no setup stub built (make win64 or make dist first)"
for tool in openssl osslsigncode; do
  command -v "$tool" >/dev/null 2>&1 || skip_unless_ci "$tool is not installed"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

[ -f "$product/SETUP.ICO" ] || fail "the sample product has no SETUP.ICO"
"$setupkit" pack "$product" -o "$work/Setup.exe" --stub "$stub" --no-uninstaller --quiet
sh "$(dirname "$0")/../support/sign_setup.sh" "$work/Setup.exe" "$work/Signed.exe" "$work/signing" \
  >"$work/sign.txt" 2>&1 || { cat "$work/sign.txt"; fail "signing or verifying"; }
[ "$(stat -c %s "$work/Signed.exe")" -gt "$(stat -c %s "$work/Setup.exe")" ] || fail "nothing was appended"
"$setupkit" test "$work/Signed.exe" >"$work/test.txt" || { cat "$work/test.txt"; fail "setupkit test on the signed setup"; }
grep -Eq "^([0-9]+) files tested: \1 OK, 0 failed" "$work/test.txt" || { cat "$work/test.txt"; fail "not every entry tested"; }
"$setupkit" list "$work/Signed.exe" >"$work/list.txt" || fail "setupkit list on the signed setup"
windres=$(command -v x86_64-w64-mingw32-windres || true)
if [ -n "$windres" ]; then
  "$windres" -i "$work/Signed.exe" -O rc -o "$work/resources.rc" || fail "windres cannot read the resources"
  for want in 'VALUE "FileDescription", "Kelmora Notes Setup"' 'VALUE "CompanyName", "Kelmora Software"' \
              'FILEVERSION 2, 1, 0, 0' '1 14 /\* RT_GROUP_ICON \*/' '4 3 /\* RT_ICON \*/'; do
    grep -q "$want" "$work/resources.rc" || fail "no $want among the resources"
  done
fi

# Cut inside the archive (the signature gone with it): refused, exit 3.
size=$(stat -c %s "$work/Setup.exe")
start=$(sed -n 's/.*archive at offset \([0-9]*\).*/\1/p' "$work/list.txt")
[ "$start" -gt "$(stat -c %s "$stub")" ] || fail "the stub did not take the product's identity"
for keep in $((start + 10)) $(((start + size) / 2)) $((size - 7)) $((size - 1)); do
  head -c "$keep" "$work/Signed.exe" >"$work/Cut.exe"
  status=0
  "$setupkit" test "$work/Cut.exe" >/dev/null 2>"$work/error.txt" || status=$?
  [ "$status" -eq 3 ] || fail "setupkit test on a cut at $keep: status $status"
  grep -q "the archive is cut short" "$work/error.txt" || { cat "$work/error.txt"; fail "no word of the cut at $keep"; }
done
echo "signed setup with the product's identity verified and tested; cut setups refused"
