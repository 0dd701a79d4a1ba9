#!/bin/sh
# Runs one driver case in a fresh Wine prefix, a copy of the template that
# prefix_template.sh made (at the display scale SETUPKIT_DRIVER_DPI, when
# given), and removes the copy afterwards. A screenshot the case saved as
# SETUPKIT_DRIVER_SCREENSHOT (BMP) is converted to PNG beside it.
# With SETUPKIT_DRIVER_SMALL_DISK_OPTIONS (tmpfs options such as
# "size=1m,nr_inodes=64") a small disk is mounted for the case and shown to
# it as drive T: (SETUPKIT_DRIVER_SMALL_DISK=T:); where mount is not
# permitted, SETUPKIT_DRIVER_SMALL_DISK is empty and
# SETUPKIT_DRIVER_SMALL_DISK_SKIP says why. With SETUPKIT_DRIVER_FILE_SIZE_LIMIT
# (bytes) the case runs under "ulimit -f": a write past it fails as one on a
# full disk does (not with SIGXFSZ), wherever the tests run.
# usage: run_case.sh TEMPLATE_DIR WORK_DIR PROGRAM.exe [ARGS...]
set -eu
template=$1
work=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
disk=$work/small-disk
umount "$disk" 2>/dev/null || true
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
if [ -n "${SETUPKIT_DRIVER_SMALL_DISK_OPTIONS:-}" ]; then
  mkdir -p "$disk"
  if error=$(mount -t tmpfs -o "$SETUPKIT_DRIVER_SMALL_DISK_OPTIONS" setupkit-small-disk "$disk" 2>&1); then
    trap 'umount "$disk" 2>/dev/null || true' EXIT
    # A folder inside it as the drive's root: Wine shows a mount point as a
    # reparse point, which the setup refuses as a destination's parent.
    mkdir "$disk/drive"
    ln -s "$disk/drive" "$WINEPREFIX/dosdevices/t:"
    export SETUPKIT_DRIVER_SMALL_DISK=T:
  else
    export SETUPKIT_DRIVER_SMALL_DISK=
    export SETUPKIT_DRIVER_SMALL_DISK_SKIP="mount -t tmpfs is not permitted here ($error)"
  fi
fi
status=0
if [ -n "${SETUPKIT_DRIVER_FILE_SIZE_LIMIT:-}" ]; then
  # bash's ulimit -f counts KiB (dash's, 512-byte blocks).
  bash -c 'trap "" XFSZ; ulimit -f "$0"; exec "$@"' $((SETUPKIT_DRIVER_FILE_SIZE_LIMIT / 1024)) \
    "$here/../../cmake/wine-run.sh" "$@" || status=$?
else
  "$here/../../cmake/wine-run.sh" "$@" || status=$?
fi
wineserver -w 2>/dev/null || true
umount "$disk" 2>/dev/null || true
rm -rf "$work"
shot=${SETUPKIT_DRIVER_SCREENSHOT:-}
if [ -n "$shot" ] && [ -f "$shot" ]; then
  # Debian's ImageMagick; a plain "convert" on PATH may be another program.
  magick=$(command -v convert-im6.q16 || echo /usr/bin/convert)
  "$magick" "$shot" "${shot%.bmp}.png" && rm -f "$shot" && echo "Screenshot: ${shot%.bmp}.png"
fi
exit $status
