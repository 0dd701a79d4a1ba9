#!/bin/sh
# Runs one fuzz target for a number of minutes, niced, with a 5-second limit
# per input, from a corpus kept under build/fuzz/TARGET/corpus and seeded
# from the shared fixtures (fuzz_pack: slices of the shared corpus), our own
# seeds (fuzz/seeds) and every kept regression input
# (fuzz/regressions/TARGET). Inputs that crash, hang or
# break an invariant land in build/fuzz/TARGET/findings/; once fixed, keep
# each under fuzz/regressions/TARGET/, which the sanitizer tree replays (a
# new folder is named in fuzz/CMakeLists.txt, which refuses one it does not
# replay).
# libFuzzer's final statistics (executions, coverage) close the output.
# Usage: fuzz/campaign.sh TARGET MINUTES      (or: make fuzz FUZZ_TARGET=... FUZZ_MINUTES=...)
# SETUPKIT_FUZZ_FLAGS adds libFuzzer options: on a loaded machine, where a
# starved process can pass 5 s on a quick input, "-fork=1" keeps the run
# going past timeouts (each is kept in findings/ to be replayed alone).
# Targets: fuzz_extract, fuzz_decode, fuzz_differential, fuzz_pack, fuzz_prescan,
# fuzz_uninstall_data (built by make sanitize).
set -eu
target=$1
minutes=$2
if [ "$minutes" -lt 1 ]; then echo "MINUTES must be 1 or more"; exit 2; fi
root=$(cd "$(dirname "$0")/.." && pwd)
tree=${SETUPKIT_FUZZ_TREE:-$root/build/sanitize}
fuzzer=$tree/fuzz/$target
if [ ! -x "$fuzzer" ]; then
  echo "$fuzzer is not built: run make sanitize first"
  exit 2
fi
work=$root/build/fuzz/$target
mkdir -p "$work/corpus" "$work/findings"
shared=$root/../shared/fixtures/real
seeds=""
flags=""
case $target in
  fuzz_extract) max_len=300000; [ -d "$shared" ] && seeds=$shared ;;
  fuzz_decode|fuzz_differential)
    max_len=65536
    if [ -d "$shared" ]; then
      "$tree/fuzz/fuzz_seeds" "$shared" "$work/seeds" >/dev/null
      seeds=$work/seeds
    fi ;;
  fuzz_pack)
    # Inputs of real size from the start: slices of the shared corpus larger
    # than the target's segments and blocks (fuzz/fuzz_pack.cpp), with the
    # length control off, which would otherwise grow inputs from a few bytes
    # (ten minutes of it had tried nothing longer than 14).
    max_len=524297  # the flags byte and eight files of 65535 bytes
    flags="-len_control=0"
    corpus=$root/../shared/corpus
    if [ -d "$corpus" ]; then
      "$tree/fuzz/fuzz_seeds" --pack "$corpus" "$work/seeds" >/dev/null
      seeds=$work/seeds
    else
      echo "campaign.sh: $corpus is missing: fuzz_pack starts from its small seeds only"
    fi ;;
  fuzz_prescan | fuzz_uninstall_data) max_len=4096 ;;
  *) echo "unknown target: $target"; exit 2 ;;
esac
for dir in "$root/fuzz/seeds/${target#fuzz_}" "$root/fuzz/regressions/$target"; do
  if [ -d "$dir" ]; then seeds="$seeds $dir"; fi
done
# shellcheck disable=SC2086
exec nice "$fuzzer" -timeout=5 -rss_limit_mb=2048 -max_len=$max_len $flags \
  -max_total_time=$((minutes * 60)) -print_final_stats=1 -artifact_prefix="$work/findings/" \
  ${SETUPKIT_FUZZ_FLAGS:-} "$work/corpus" $seeds
