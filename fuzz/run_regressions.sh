#!/bin/sh
# Replays every input kept in the folders given through a fuzz target once
# (no fuzzing): inputs that once crashed, hung or broke an invariant, and the
# target's own seeds. A folder that is missing or holds no input fails: the
# test would replay nothing.
# Usage: run_regressions.sh FUZZER FOLDER...
set -eu
fuzzer=$1
shift
[ $# -gt 0 ] || { echo "run_regressions.sh: no folder given" >&2; exit 2; }
# The folders are replaced, one by one, by the files they hold.
folders=$#
while [ "$folders" -gt 0 ]; do
  folder=$1
  shift
  folders=$((folders - 1))
  for input in "$folder"/*; do
    if [ ! -f "$input" ]; then
      echo "run_regressions.sh: $folder is missing or holds no input" >&2
      exit 1
    fi
  done
  set -- "$@" "$folder"/*
done
exec "$fuzzer" -timeout=25 -rss_limit_mb=2048 "$@"
