#!/bin/sh
# Fails when a file of the tree includes a header it may not. The folders
# stand in layers, lowest first; a file includes headers of its own folder
# and of folders on lower layers only, so that nothing includes upwards or
# sideways and no two folders include each other:
#
#   layer 1  text/ resources/          bounded strings and paths; resource ids
#   layer 2  engine/                   the archive engine
#   layer 3  compressor/ setup/core/   our compressor; the setup's rules that need no window
#   layer 4  packer/ setup/win32/      the packer; the Win32 helpers both programs use
#   layer 5  setup/ uninstall/         the setup program; the uninstaller
#   layer 6  tools/                    setupkit and the build's checks
#
# Inside a folder, no files include each other around a circle (a file and
# its header count as one). The engine's files stand in layers of their own
# as well (see ENGINE_LAYERS below). Neither the neutral folders nor the
# shared Win32 helpers may include a program's header; the neutral ones
# include no Windows header, except in a file of their own that says so by
# its name (name_win32.cpp beside name_posix.cpp), and setup/core/ has none
# such at all: its rules are built and tested natively.
#
# tests/, bench/, fuzz/ and samples/ stand above all of these.
#
# Usage: check_layers.sh SOURCE_ROOT
set -u
root=${1:?usage: check_layers.sh SOURCE_ROOT}

FOLDERS="text resources engine compressor setup/core packer setup/win32 setup uninstall tools"

layer_of_folder() {
  case "$1" in
    text | resources) echo 1 ;;
    engine) echo 2 ;;
    compressor | setup/core) echo 3 ;;
    packer | setup/win32) echo 4 ;;
    setup | uninstall) echo 5 ;;
    tools) echo 6 ;;
    *) echo 9 ;;  # tests, bench, fuzz, samples, or no folder of the tree
  esac
}

# Folders whose files are platform-neutral: no Windows header but in a
# file named *_win32.*.
neutral_folder() {
  case "$1" in
    text | engine | compressor | setup/core | packer | tools) return 0 ;;
    *) return 1 ;;
  esac
}

# The engine's own layers:
#   1  memory.h stream.h lz_tables.h    allocation, byte streams, the LZ format's tables
#   2  checksum.h format.h               CRC-32; the archive's layout on disk
#   3  walker.h decoder.h filetimes.h    the block walker; the decoder; file times
#   4  extract.h                         the public face, and the driver behind it
engine_layer() {
  case "$1" in
    memory | stream | lz_tables) echo 1 ;;
    checksum | format) echo 2 ;;
    walker | decoder | filetimes) echo 3 ;;
    extract) echo 4 ;;
    *) echo 0 ;;
  esac
}

# The room a file belongs to: its header's name. A source file without a
# header of its own name belongs to the header it implements: the engine's
# decoder (bitinput.cpp, lzdecode.cpp), its CRC table (crc_table.cpp), and
# every name_posix.cpp or name_win32.cpp beside name.h.
room_of() {
  folder=$1
  base=${2%.*}
  case "$folder/$base" in
    engine/bitinput | engine/lzdecode) echo decoder; return ;;
    engine/crc_table) echo checksum; return ;;
  esac
  if [ ! -e "$root/$folder/$base.h" ]; then
    for suffix in _posix _win32; do
      stem=${base%"$suffix"}
      if [ "$stem" != "$base" ] && [ -e "$root/$folder/$stem.h" ]; then
        echo "$stem"
        return
      fi
    done
  fi
  echo "$base"
}

failed=0
fail() {
  echo "layers: $*" >&2
  failed=1
}

edges=$(mktemp)
trap 'rm -f "$edges"' EXIT

for folder in $FOLDERS; do
  level=$(layer_of_folder "$folder")
  for path in "$root/$folder"/*.h "$root/$folder"/*.cpp; do
    [ -e "$path" ] || continue
    file=$(basename "$path")
    own=$(room_of "$folder" "$file")
    if [ "$folder" = engine ] && [ "$(engine_layer "$own")" = 0 ]; then
      fail "engine/$file belongs to no engine layer (list it in check_layers.sh)"
    fi
    case "$file" in *_win32.*) windows_file=1 ;; *) windows_file=0 ;; esac
    if [ "$folder" = setup/core ] && [ "$windows_file" = 1 ]; then
      fail "setup/core/$file: the setup's rules hold no Win32 file"
    fi
    for system in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<\([^>]*\)>.*/\1/p' "$path"); do
      case "$system" in
        windows.h | commctrl.h | shlobj.h | objbase.h | ole2.h | sddl.h | io.h | winerror.h) ;;
        *) continue ;;
      esac
      if neutral_folder "$folder" && [ "$windows_file" = 0 ]; then
        fail "$folder/$file includes <$system>, which only a *_win32 file of a neutral folder may"
      fi
      if [ "$folder" = setup/core ]; then
        fail "setup/core/$file includes <$system>: the setup's rules need no window"
      fi
    done
    for included in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$path"); do
      header_folder=${included%/*}
      header=${included##*/}
      [ "$header_folder" = "$included" ] && header_folder=$folder  # beside the file
      if [ "$header_folder" = "$folder" ]; then
        other=$(room_of "$folder" "$header")
        [ "$other" = "$own" ] && continue
        echo "$folder/$own $folder/$other" >>"$edges"
        if [ "$folder" = engine ]; then
          own_layer=$(engine_layer "$own")
          other_layer=$(engine_layer "$other")
          if [ "$other_layer" = 0 ]; then
            fail "engine/$file includes $header, which belongs to no engine layer"
          elif [ "$other_layer" -ge "$own_layer" ]; then
            fail "engine/$file (engine layer $own_layer) includes $header (engine layer $other_layer): only layers below may be included"
          fi
        fi
        continue
      fi
      other_level=$(layer_of_folder "$header_folder")
      if [ "$other_level" -ge "$level" ]; then
        fail "$folder/$file (layer $level) includes $included ($header_folder/, layer $other_level): only folders of lower layers may be included"
      fi
    done
  done
done

# A circle among the rooms of a folder: tsort names the rooms on it.
if [ -s "$edges" ] && ! tsort "$edges" >/dev/null 2>&1; then
  loop=$(tsort "$edges" 2>&1 >/dev/null | sed -n 's/^tsort: //p' | grep -v 'input contains a loop' | tr '\n' ' ')
  fail "files that include each other around a circle: $loop"
fi

[ "$failed" = 0 ] && echo "layers: every include goes down a layer, and no circle"
exit "$failed"
