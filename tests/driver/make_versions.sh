#!/bin/sh
# Makes the setups of version 2 of the sample product that the driver's
# update cases install over version 1: a changed copy of the product folder
# (a new version in FILE_ID.DIZ, a changed ReadMe.txt that now holds the
# licence, so License.txt is no longer shipped, a new file, later times)
# packed as Setup-v2.exe, and the same with 24 MB of random data
# added (stored, written slowly enough to be caught half way) as
# Setup-v2-large.exe; and version 1 of a product that names its vendor
# (INF "Vendor") as Setup-vendor.exe; and another product (its own group,
# id and window class) as Setup-other.exe.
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
rm -rf "$v2" "$large" "$vendor" "$other"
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
pack() {
  SOURCE_DATE_EPOCH=1710000000 "$here/../../cmake/wine-run.sh" "$setupkit" pack "Z:$1" -o "Z:$2" \
    --stub "Z:$stub" --uninstaller "Z:$uninstaller" --quiet
}
pack "$v2" "$out/Setup-v2.exe"
pack "$large" "$out/Setup-v2-large.exe"
pack "$vendor" "$out/Setup-vendor.exe"
pack "$other" "$out/Setup-other.exe"
rm -rf "$v2" "$large" "$vendor" "$other"
