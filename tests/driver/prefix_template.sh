#!/bin/sh
# Makes the Wine prefix that every driver case starts from a copy of, once
# per build tree: wineboot's work is paid once, and each case still gets a
# prefix nothing has run in. wineboot links the user's folders (Desktop,
# Documents...) to $HOME; they become real folders inside the prefix here,
# so that the shortcuts a case makes stay in that case's copy.
# usage: prefix_template.sh TEMPLATE_DIR
set -eu
template=$1
[ -f "$template/system.reg" ] && exit 0
rm -rf "$template" "$template.home"
mkdir -p "$template.home"
WINE=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
HOME="$template.home" WINEPREFIX="$template" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
  "$WINE" wineboot --init >/dev/null 2>&1
WINEPREFIX="$template" wineserver -w
find "$template/drive_c/users" -type l | while read -r link; do
  rm "$link"
  mkdir -p "$link"
done
rm -rf "$template.home"
echo "Wine prefix template ready: $template"
