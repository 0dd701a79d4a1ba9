#!/bin/sh
# Makes the setups of version 2 of the sample product that the driver's
# update cases install over version 1: a changed copy of the product folder
# (a new version in FILE_ID.DIZ, a changed ReadMe.txt that now holds the
# licence, so License.txt is no longer shipped, a new file, later times)
# packed as Setup-v2.exe, and the same with 24 MB of random data
# added (stored, written slowly enough to be caught half way) as
# Setup-v2-large.exe; and version 1 of a product that names its vendor
# (INF "Vendor") as Setup-vendor.exe; and another product (its own group,
# id and window class) as Setup-other.exe; and the sample stored
# (--level 0) as Setup-stored.exe, with Setup-swapped.exe beside it: its
# stub, seal included, followed by the archive of the same product with one
# letter of ReadMe.txt changed (the same length, every checksum right), as
# someone would put it under the setup's name.
# usage: make_versions.sh PRODUCT OUT_DIR SETUPKIT.exe STUB.exe UNINSTALLER.exe
set -eu
product=$1
out=$2
setupkit=$3
stub=$4
uninstaller=$5
here=$(cd "$(dirname "$0")" && pwd)
v2=$out/product-v2
large=$out/product-v2-large
vendor=$out/product-vendor
other=$out/product-other
swap=$out/product-swap
rm -rf "$v2" "$large" "$vendor" "$other" "$swap"
mkdir -p "$out"
cp -a "$product" "$v2"
printf 'Kelmora Notes Version 2.2 (build 150)\r\nNotes for everyone, now with version 2.\r\n' >"$v2/FILE_ID.DIZ"
printf '\r\nVersion 2.2: notes keep their place.\r\n' >>"$v2/ReadMe.txt"
cat "$v2/License.txt" >>"$v2/ReadMe.txt"
rm "$v2/License.txt"
printf 'What is new in version 2.2.\r\n' >"$v2/Changes.txt"
cp -a "$v2" "$large"
cp -a "$product" "$vendor"
printf 'Vendor=Harbor Works\r\n' >>"$vendor/NOTES.INF"
head -c 25165824 /dev/urandom >"$large/Samples.dat"
cp -a "$product" "$other"
printf 'Harbor Sketch Version 1.0\r\nSketches for everyone.\r\n' >"$other/FILE_ID.DIZ"
printf '[Setup]\r\nID=HSK\r\nGroup=Harbor Sketch\r\nClass=HarborSketchMain\r\nCompany=Harbor Works\r\n' >"$other/NOTES.INF"
cp -a "$product" "$swap"
sed -i '1s/e/a/' "$swap/ReadMe.txt"
cmp -s "$product/ReadMe.txt" "$swap/ReadMe.txt" && { echo "ReadMe.txt did not change"; exit 1; }
pack() {
  source=$1
  target=$2
  shift 2
  SOURCE_DATE_EPOCH=1710000000 "$here/../../cmake/wine-run.sh" "$setupkit" pack "Z:$source" -o "Z:$target" \
    --stub "Z:$stub" --uninstaller "Z:$uninstaller" --quiet "$@"
}
pack "$v2" "$out/Setup-v2.exe"
pack "$large" "$out/Setup-v2-large.exe"
pack "$vendor" "$out/Setup-vendor.exe"
pack "$other" "$out/Setup-other.exe"
pack "$product" "$out/Setup-stored.exe" --level 0
pack "$swap" "$out/swap-source.exe" --level 0
size=$(stat -c %s "$out/Setup-stored.exe")
[ "$(stat -c %s "$out/swap-source.exe")" -eq "$size" ] || { echo "the swapped archive has another length"; exit 1; }
start=$("$here/../../cmake/wine-run.sh" "$setupkit" list "Z:$out/Setup-stored.exe" | tr -d '\r' |
  sed -n 's/.*archive at offset \([0-9]*\).*/\1/p')
[ -n "$start" ] || { echo "no archive offset listed"; exit 1; }
{ head -c "$start" "$out/Setup-stored.exe"; tail -c +"$((start + 1))" "$out/swap-source.exe"; } >"$out/Setup-swapped.exe"
rm -rf "$v2" "$large" "$vendor" "$other" "$swap" "$out/swap-source.exe"
