#!/bin/sh
# The layer check on a copy of the tree: it passes on the tree as it is, and
# fails, naming the fault, on each include that would run upwards or
# sideways between the folders, or close a circle inside one.
#
# Usage: check_layers_test.sh SOURCE_ROOT
set -u
root=${1:?usage: check_layers_test.sh SOURCE_ROOT}
check="$root/cmake/check_layers.sh"
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
for folder in text resources engine compressor packer setup uninstall tools; do
  mkdir -p "$copy/$folder"
  (cd "$root" && find "$folder" -name '*.h' -o -name '*.cpp') | while read -r file; do
    mkdir -p "$copy/$(dirname "$file")"
    cp "$root/$file" "$copy/$file"
  done
done

failures=0
if ! sh "$check" "$copy" >/dev/null 2>&1; then
  echo "FAIL: the tree as it is does not pass:" >&2
  sh "$check" "$copy" >&2
  failures=1
fi

# expect_refusal FILE LINE MESSAGE: FILE with LINE added fails with MESSAGE;
# the file is put back afterwards (a new FILE is removed).
expect_refusal() {
  file="$copy/$1"
  saved=$(mktemp)
  existed=0
  [ -e "$file" ] && existed=1 && cp "$file" "$saved"
  printf '%s\n' "$2" >>"$file"
  output=$(sh "$check" "$copy" 2>&1)
  status=$?
  if [ "$status" = 0 ]; then
    echo "FAIL: $1 with '$2' passes" >&2
    failures=$((failures + 1))
  elif ! printf '%s' "$output" | grep -qF -- "$3"; then
    echo "FAIL: $1 with '$2' fails without saying '$3':" >&2
    printf '%s\n' "$output" >&2
    failures=$((failures + 1))
  else
    echo "refused: $1 with '$2'"
  fi
  if [ "$existed" = 1 ]; then cp "$saved" "$file"; else rm -f "$file"; fi
  rm -f "$saved"
}

# Between the setup's three folders and the uninstaller.
expect_refusal setup/win32/paths_win32.cpp '#include "setup/dialog_win32.h"' \
  'setup/win32/paths_win32.cpp (layer 4) includes setup/dialog_win32.h'
expect_refusal setup/core/state.cpp '#include "setup/win32/owners_win32.h"' \
  'setup/core/state.cpp (layer 3) includes setup/win32/owners_win32.h'
expect_refusal setup/core/install_plan.h '#include "setup/install_run_win32.h"' \
  'setup/core/install_plan.h (layer 3) includes setup/install_run_win32.h'
expect_refusal uninstall/removal_win32.cpp '#include "setup/entry_files_win32.h"' \
  'uninstall/removal_win32.cpp (layer 5) includes setup/entry_files_win32.h'
expect_refusal setup/win32/file_handles_win32.cpp '#include "uninstall/removal_win32.h"' \
  'includes uninstall/removal_win32.h'
# Windows where the rules must need none.
expect_refusal setup/core/state.cpp '#include <windows.h>' 'setup/core/state.cpp includes <windows.h>'
expect_refusal setup/core/state_win32.cpp '#include "setup/core/state.h"' 'the setup'"'"'s rules hold no Win32 file'
expect_refusal packer/pe_image.cpp '#include <windows.h>' 'packer/pe_image.cpp includes <windows.h>'
# Further down: the engine, the text layer.
expect_refusal engine/extract.cpp '#include "setup/core/state.h"' 'engine/extract.cpp (layer 2) includes setup/core/state.h'
expect_refusal text/strings.cpp '#include "engine/memory.h"' 'text/strings.cpp (layer 1) includes engine/memory.h'
expect_refusal engine/format.cpp '#include "engine/extract.h"' 'engine/format.cpp (engine layer 2) includes extract.h'
expect_refusal tools/main.cpp '#include "tests/support/testutil.h"' 'tools/main.cpp (layer 6) includes tests/support/testutil.h'
# A circle inside a folder: the dialog includes the pre-scan's dialog side.
expect_refusal setup/prescan_win32.cpp '#include "setup/dialog_win32.h"' 'around a circle'

[ "$failures" = 0 ] && echo "every refusal holds"
exit "$failures"
