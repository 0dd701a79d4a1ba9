#!/usr/bin/env bash
# The main job, end to end: pack the sample product (build/product, made by
# `make product`) into dist/Setup.exe with the x86_64 stub, list and test
# it, then run it under Wine. With a display the dialog is shown until you
# close it; without one it runs under Xvfb, a screenshot of the dialog is
# saved to dist/demo-dialog.png and the program is closed again.
set -euo pipefail
cd "$(dirname "$0")/.."
DIST=dist
SETUPKIT=$DIST/setupkit

"$SETUPKIT" pack build/product -o "$DIST/Setup.exe" --stub "$DIST/setup-x64.exe"
echo
"$SETUPKIT" list "$DIST/Setup.exe"
echo
"$SETUPKIT" test "$DIST/Setup.exe"
echo

export WINEPREFIX=${WINEPREFIX:-/tmp/setupkit-demo-wine-$(id -u)}
if [ -n "${DISPLAY:-}" ]; then
  echo "Starting $DIST/Setup.exe under Wine; close the dialog to finish."
  cmake/wine-run.sh "$DIST/Setup.exe"
  exit 0
fi

echo "No display: running $DIST/Setup.exe under Xvfb."
Xvfb :97 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
export DISPLAY=:97
sleep 1
cmake/wine-run.sh "$DIST/Setup.exe" &
setup=$!
# Give Wine time to start and the dialog to appear.
for _ in $(seq 1 30); do
  sleep 1
  if command -v xwininfo >/dev/null && xwininfo -root -tree 2>/dev/null | grep -q 'Setup\|Install'; then
    break
  fi
done
sleep 2
if command -v import >/dev/null; then
  import -window root "$DIST/demo-dialog.png" && echo "Screenshot: $DIST/demo-dialog.png"
fi
wineserver -k 2>/dev/null || true
wait $setup 2>/dev/null || true
echo "Demo finished."
