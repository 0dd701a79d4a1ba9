#!/bin/sh
# Runs a fuzz target briefly from a fresh scratch corpus, so a CTest run
# stays short and does not grow a corpus in the build tree.
# Usage: run_smoke.sh FUZZER SCRATCH_DIR [SEED_DIR...] -- [LIBFUZZER_FLAGS...]
set -eu
fuzzer=$1
scratch=$2
shift 2
rm -rf "$scratch"
mkdir -p "$scratch"
dirs=""
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  [ -d "$1" ] && dirs="$dirs $1"
  shift
done
[ $# -gt 0 ] && shift
# shellcheck disable=SC2086
exec "$fuzzer" "$@" "$scratch" $dirs
