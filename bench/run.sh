#!/bin/sh
# `make bench`: runs every benchmark program (*_bench) of the native tree.
# Usage: bench/run.sh [BUILD_DIR] [benchmark flags...]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/native
if [ $# -gt 0 ] && [ -d "$1" ]; then
  build=$1
  shift
fi
found=0
for program in "$build"/bench/*_bench; do
  [ -x "$program" ] || continue
  found=1
  echo "== $(basename "$program")"
  "$program" "$@"
done
if [ "$found" = 0 ]; then
  echo "bench/run.sh: no benchmark programs in $build/bench (build the native tree first)" >&2
  exit 1
fi
