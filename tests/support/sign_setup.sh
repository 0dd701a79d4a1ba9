#!/bin/sh
# Signs a packed setup as a vendor would, after packing: osslsigncode with a
# throwaway certificate authority and code-signing certificate made here
# with openssl; then checks the signature against that authority. The one
# way the tests sign: the native signing test and the driver's signed case.
# usage: sign_setup.sh SETUP.exe SIGNED.exe WORK_DIR
set -eu
setup=$1
signed=$2
work=$3
rm -rf "$work" "$signed"
mkdir -p "$work"
cd "$work"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -keyout ca.key -out ca.pem \
  -subj "/CN=Setupkit Test CA" -addext "basicConstraints=critical,CA:TRUE" \
  -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -keyout vendor.key -out vendor.csr -subj "/CN=Kelmora Test Vendor" 2>/dev/null
printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' >vendor.ext
openssl x509 -req -in vendor.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile vendor.ext \
  -out vendor.pem 2>/dev/null
osslsigncode sign -certs vendor.pem -key vendor.key -n "Kelmora Notes" -in "$setup" -out "$signed"
osslsigncode verify -CAfile ca.pem -in "$signed"
