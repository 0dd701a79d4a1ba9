#!/bin/sh
# Replays every input kept in a regression folder through its fuzz target
# once (no fuzzing). Each one once crashed, hung or broke an invariant.
# Usage: run_regressions.sh FUZZER FOLDER
set -eu
fuzzer=$1
folder=$2
set -- "$folder"/*
if [ ! -e "$1" ]; then
  echo "no regression inputs in $folder"
  exit 0
fi
exec "$fuzzer" -timeout=25 -rss_limit_mb=2048 "$@"
