#!/bin/sh
# Runs a Windows program under wine64 for CTest and the demo. A throw-away
# prefix keeps the tests away from the user's own Wine set-up; the add-on
# installers (Mono, Gecko) are skipped since nothing here needs them. Without
# a display, the program runs under Xvfb so that windows can still be made,
# on a screen of SETUPKIT_SCREEN (WIDTHxHEIGHTxDEPTH, default 1024x768x24).
# SETUPKIT_NO_DISPLAY=1 runs it with no display at all (no Xvfb, no
# DISPLAY), as a service runs with no desktop.
# One prefix per checkout: two checkouts testing at once must not share a
# Wine session (each waits for the other's to end, and windows could land on
# the other's display).
checkout=$(cd "$(dirname "$0")/.." && pwd | cksum | cut -d' ' -f1)
: "${WINEPREFIX:=${SETUPKIT_WINEPREFIX:-/tmp/setupkit-wine-$(id -u)-$checkout}}"
export WINEPREFIX
export WINEDLLOVERRIDES="mscoree,mshtml=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
export WINEDEBUG="${WINEDEBUG:--all}"
WINE=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
if [ ! -x "$WINE" ]; then
  echo "wine-run.sh: Wine is not installed (make deps installs it)" >&2
  exit 1
fi
if [ "${SETUPKIT_NO_DISPLAY:-}" = 1 ]; then
  unset DISPLAY WAYLAND_DISPLAY
fi
if [ -z "$DISPLAY" ] && [ "${SETUPKIT_NO_DISPLAY:-}" != 1 ] && ! command -v xvfb-run >/dev/null 2>&1 && [ "${CI:-}" = true ]; then
  echo "wine-run.sh: no display and no xvfb-run (CI=true: nothing the tests need may be missing)" >&2
  exit 1
fi
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  "$WINE" wineboot --init >/dev/null 2>&1
  wineserver -w 2>/dev/null || true
fi
if [ -z "${DISPLAY:-}" ] && [ "${SETUPKIT_NO_DISPLAY:-}" != 1 ] && command -v xvfb-run >/dev/null 2>&1; then
  # Each run gets a display of its own, so a Wine session must not outlive
  # it: a wineserver still lingering from the last run keeps a desktop bound
  # to that run's display, which is gone, and every window the next program
  # makes in it fails. Wait for the old session to end before starting, and
  # for this one to end while its display is still there.
  wineserver -w 2>/dev/null || true
  exec xvfb-run -a -s "-screen 0 ${SETUPKIT_SCREEN:-1024x768x24}" sh -c \
    '"$0" "$@"; rc=$?; wineserver -w 2>/dev/null; exit $rc' "$WINE" "$@"
fi
exec "$WINE" "$@"
