#!/usr/bin/env bash
# The main job, end to end: pack the sample product (build/product, made by
# `make product`) into dist/Setup.exe with the x86_64 stub, list and test
# it, then run it under Wine in a prefix of its own. With a display the
# dialog is yours to use. Without one it runs under Xvfb and our driver does
# what a user would: a screenshot of the dialog goes to
# dist/demo-dialog.png, the defaults are taken (OK), and what was installed
# is printed: the folder's files, the registry values and the shortcuts with
# their targets; then the registered uninstaller (ours, added by the packer)
# is run the same way, and the driver shows that everything is gone. Every
# program used here is installed or built by `make demo` itself.
set -euo pipefail
cd "$(dirname "$0")/.."
DIST=dist
SETUPKIT=$DIST/setupkit
PRODUCT=build/product
DRIVER=build/win64/tests/driver/setup_driver.exe
TEMPLATE=build/win64/tests/driver/prefix-template

"$SETUPKIT" pack "$PRODUCT" -o "$DIST/Setup.exe" --stub "$DIST/setup-x64.exe"
echo
"$SETUPKIT" list "$DIST/Setup.exe"
echo
"$SETUPKIT" test "$DIST/Setup.exe"
echo

# A fresh prefix each time, so that the demo shows a first installation: a
# copy of the one the driver tests start from (made once, by wineboot).
export WINEPREFIX=/tmp/setupkit-demo-wine-$(id -u)
export WINEDLLOVERRIDES=winemenubuilder.exe=d  # no menu entries on this machine
tests/driver/prefix_template.sh "$PWD/$TEMPLATE" >/dev/null
rm -rf "$WINEPREFIX"
cp -a "$TEMPLATE" "$WINEPREFIX"
trap 'wineserver -w 2>/dev/null || true' EXIT

if [ -n "${DISPLAY:-}" ]; then
  echo "Starting $DIST/Setup.exe under Wine; close the dialog to finish."
  status=0
  cmake/wine-run.sh "$DIST/Setup.exe" || status=$?
  # A Unix process keeps the exit code's low byte: 1602 arrives as 66, 1603 as 67.
  case $status in
    0) echo "Setup.exe ended with exit code 0: installed." ;;
    66) echo "Setup.exe ended with exit code 1602: cancelled." ;;
    67) echo "Setup.exe ended with exit code 1603: the installation failed." ;;
    *) echo "Setup.exe ended with status $status." ;;
  esac
  exit 0
fi

echo "No display: running $DIST/Setup.exe under Xvfb, driven by $DRIVER."
group=$(sed -n 's/^Group=//p' "$PRODUCT"/*.INF | tr -d '\r')
id=$(sed -n 's/^ID=//p' "$PRODUCT"/*.INF | tr -d '\r')
shot=$DIST/demo-dialog.bmp
rm -f "$shot" "${shot%.bmp}.png"
cmake/wine-run.sh "$DRIVER" install "$DIST/Setup.exe" "$group" "$id" --screenshot "$shot"
if [ -f "$shot" ]; then
  # Debian's ImageMagick; a plain "convert" on PATH may be another program.
  magick=$(command -v convert-im6.q16 || echo /usr/bin/convert)
  "$magick" "$shot" "${shot%.bmp}.png" && rm -f "$shot" && shot=${shot%.bmp}.png
  echo "Screenshot of the dialog: $PWD/$shot"
fi
echo
echo "Uninstalling through the registered uninstaller:"
cmake/wine-run.sh "$DRIVER" uninstall "$group" "$id"
echo "Demo finished."
