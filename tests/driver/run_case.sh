#!/bin/sh
# Runs one driver case in a fresh Wine prefix, a copy of the template that
# prefix_template.sh made, and removes the copy afterwards. A screenshot the
# case saved as SETUPKIT_DRIVER_SCREENSHOT (BMP) is converted to PNG beside it.
# usage: run_case.sh TEMPLATE_DIR WORK_DIR PROGRAM.exe [ARGS...]
set -eu
template=$1
work=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
mkdir -p "$work"
cp -a "$template" "$work/prefix"
export WINEPREFIX="$work/prefix"
status=0
"$here/../../cmake/wine-run.sh" "$@" || status=$?
wineserver -w 2>/dev/null || true
rm -rf "$work"
shot=${SETUPKIT_DRIVER_SCREENSHOT:-}
if [ -n "$shot" ] && [ -f "$shot" ]; then
  # Debian's ImageMagick; a plain "convert" on PATH may be another program.
  magick=$(command -v convert-im6.q16 || echo /usr/bin/convert)
  "$magick" "$shot" "${shot%.bmp}.png" && rm -f "$shot" && echo "Screenshot: ${shot%.bmp}.png"
fi
exit $status
