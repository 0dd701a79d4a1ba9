#!/bin/sh
# Runs one driver case in a fresh Wine prefix, a copy of the template that
# prefix_template.sh made (at the display scale SETUPKIT_DRIVER_DPI, when
# given), and removes the copy afterwards. A screenshot the case saved as
# SETUPKIT_DRIVER_SCREENSHOT (BMP) is converted to PNG beside it.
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
# The display's scale (SETUPKIT_DRIVER_DPI): Wine takes it from LogPixels
# as each program starts, so it is set before any of the case's.
if [ -n "${SETUPKIT_DRIVER_DPI:-}" ]; then
  wine=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
  WINEDEBUG=-all "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$SETUPKIT_DRIVER_DPI" /f >/dev/null
fi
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
