#!/bin/sh
# Fails when an engine file includes a header it may not: the engine's files
# stand in layers, and each includes only headers of the layers below its
# own, so no two of them include each other, directly or around a circle.
#
#   layer 1  memory.h stream.h lz_tables.h    allocation, byte streams, the LZ format's tables
#   layer 2  checksum.h format.h               CRC-32; the archive's layout on disk
#   layer 3  walker.h decoder.h filetimes.h    the block walker; the decoder; file times
#   layer 4  extract.h                         the public face, and the driver behind it
#
# A source file belongs to the layer of its header (name.cpp, name_posix.cpp
# and name_win32.cpp to name.h; the decoder's bitinput.cpp and lzdecode.cpp to
# decoder.h; crc_table.cpp to checksum.h; stream_common.cpp to stream.h) and
# may include that header besides those below. No engine file includes a
# header from another folder.
#
# Usage: check_layers.sh ENGINE_DIR
set -u
dir=${1:?usage: check_layers.sh ENGINE_DIR}

layer_of() {
  case "$1" in
    memory.h | stream.h | lz_tables.h) echo 1 ;;
    checksum.h | format.h) echo 2 ;;
    walker.h | decoder.h | filetimes.h) echo 3 ;;
    extract.h) echo 4 ;;
    *) echo 0 ;;
  esac
}

header_of() {
  case "$1" in
    *.h) echo "$1" ;;
    bitinput.cpp | lzdecode.cpp) echo decoder.h ;;
    crc_table.cpp) echo checksum.h ;;
    stream_common.cpp) echo stream.h ;;
    *) base=${1%.cpp}; base=${base%_posix}; base=${base%_win32}; echo "$base.h" ;;
  esac
}

failed=0
fail() {
  echo "engine layering: $*" >&2
  failed=1
}

for path in "$dir"/*.h "$dir"/*.cpp; do
  file=$(basename "$path")
  own=$(header_of "$file")
  level=$(layer_of "$own")
  if [ "$level" = 0 ]; then
    fail "$file belongs to no layer (list it in check_layers.sh)"
    continue
  fi
  for included in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$path"); do
    case "$included" in
      engine/*) ;;
      *) fail "$file includes \"$included\", from outside the engine"; continue ;;
    esac
    header=${included#engine/}
    [ "$header" = "$own" ] && [ "$file" != "$own" ] && continue
    other=$(layer_of "$header")
    if [ "$other" = 0 ]; then
      fail "$file includes $header, which belongs to no layer"
    elif [ "$other" -ge "$level" ]; then
      fail "$file (layer $level) includes $header (layer $other): only layers below may be included"
    fi
  done
done
[ "$failed" = 0 ] && echo "engine layering: every include goes down a layer"
exit "$failed"
