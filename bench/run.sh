#!/bin/sh
# `make bench`: one table per performance goal, each with our figure, its
# anchor's and their ratio, measured in the same run:
#  - decode_bench: the decoder against zlib's inflate, the CRC-32 against
#    zlib's crc32 (the shared corpus), and the decoder against libdeflate
#    on its own level-12 output (skipped without libdeflate-dev);
#  - parts_bench: the block walker and the decoder on their own, without the
#    driver (the shared corpus packed at the default level);
#  - pack_bench: the default level against gzip -9 (time and size), two
#    threads against one at the default level and level 5 (speedup, size
#    against one thread before segments), level 5 against zstd -19 with the
#    same 1 MiB window (ratio and CPU time) and beside xz -6, the peak memory
#    of every level on one and two threads;
#  - prescan_bench: the setup's pre-scan of a ~500 MB setup against the
#    sample setup's plus the large one's header walk, natively and, with the
#    Windows build of the same program, under Wine;
#  - install speed: the large setup installed under Wine (driven by the
#    tests' setup_driver) against `setupkit extract` of it natively;
#  - the setup stubs' sizes against their 65,536-byte limit.
# The large product is made in a scratch folder and removed afterwards: the
# sample product (build/product) plus 500 files of 1 MB of text, mostly
# lines that repeat with a changing number and a tenth hex digits of random
# bytes, so that the packer makes one real solid run of it (level 1: the
# pre-scan does not depend on the level, and it packs fastest). They lie at
# the product's top, so that the setup installs every one of them, as the
# extract writes them (a folder that is no edition's is not installed).
# Usage: bench/run.sh [BUILD_DIR] [benchmark flags...]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/native
if [ $# -gt 0 ] && [ -d "$1" ]; then
  build=$1
  shift
fi
win64=$root/build/win64
started=$(date +%s)
for program in "$build"/bench/decode_bench "$build"/bench/pack_bench; do
  if [ ! -x "$program" ]; then
    echo "bench/run.sh: $program is missing (build the native tree first)" >&2
    exit 1
  fi
  echo "== $(basename "$program")"
  case "$program" in
    */pack_bench) "$program" --goals "$@" ;;  # the goals' tables, not every file alone
    *) "$program" "$@" ;;
  esac
done

echo "== parts_bench"
corpus=${SETUPKIT_SHARED_DIR:-$root/../shared}/corpus
if [ ! -d "$corpus" ] || [ ! -x "$build/bench/parts_bench" ]; then
  echo "parts_bench: skipped: the shared corpus ($corpus) or the program is missing"
else
  parts=$(mktemp -d "${TMPDIR:-/tmp}/setupkit-parts.XXXXXX")
  "$build/tools/setupkit" pack "$corpus" -o "$parts/corpus.rar" --archive-only --quiet
  "$build/bench/parts_bench" "$parts/corpus.rar"
  rm -rf "$parts"
fi

echo "== prescan_bench"
setupkit=$build/tools/setupkit
product=$root/build/product
stub=$win64/setup/setup-x64.exe
if [ ! -d "$product" ] || [ ! -f "$stub" ]; then
  echo "prescan_bench: skipped: the sample product or the x86_64 stub is missing (make dist)"
else
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/setupkit-bench.XXXXXX")
  trap 'rm -rf "$scratch"' EXIT
  # Our uninstaller is named: it is not beside the native setupkit of the build tree.
  uninstaller=$win64/uninstall/uninst-x64.exe
  "$setupkit" pack "$product" -o "$scratch/sample.exe" --stub "$stub" --uninstaller "$uninstaller" --quiet
  mkdir -p "$scratch/large"
  cp -R "$product"/. "$scratch/large/"
  i=0
  while [ $i -lt 500 ]; do
    { seq -f "%08.0f: a row of data file $i of the large product" 1 18000
      head -c 50000 /dev/urandom | od -An -tx2 -v | head -c 100000
    } > "$scratch/large/file$i.txt"
    i=$((i + 1))
  done
  "$setupkit" pack "$scratch/large" -o "$scratch/large.exe" --stub "$stub" --uninstaller "$uninstaller" --level 1 --quiet
  echo "(setups: sample $(stat -c %s "$scratch/sample.exe") bytes," \
       "large $(stat -c %s "$scratch/large.exe") bytes)"
  echo "-- native"
  "$build/bench/prescan_bench" "$scratch/sample.exe" "$scratch/large.exe"
  if [ -x "$win64/bench/prescan_bench.exe" ]; then
    echo "-- win64 under Wine (the pre-scan code as the stub builds it)"
    sh "$root/cmake/wine-run.sh" "$win64/bench/prescan_bench.exe" \
      "Z:$scratch/sample.exe" "Z:$scratch/large.exe" 2>/dev/null
  else
    echo "(under Wine: skipped, $win64/bench/prescan_bench.exe is not built)"
  fi

  echo "== install speed"
  # The large setup installed under Wine, driven as a user would take its
  # defaults (the driver clicks OK and answers the closing message), against
  # `setupkit extract` of the same file natively: wall-clock seconds of each
  # whole run. The sample setup's driven install is timed too: it is mostly
  # the fixed cost of Wine's and Xvfb's start and of the dialog, which the
  # last row takes off. Each install goes into a throwaway copy of the
  # driver tests' prefix, removed afterwards with everything the setup made.
  driver=$win64/tests/driver/setup_driver.exe
  template=$win64/tests/driver/prefix-template
  if [ ! -f "$driver" ]; then
    echo "install speed: skipped: $driver is not built (make win64)"
  else
    sh "$root/tests/driver/prefix_template.sh" "$template" >/dev/null
    inf=$(ls "$product"/*.INF | head -n 1)
    group=$(sed -n 's/^Group=//p' "$inf" | tr -d '\r')
    id=$(sed -n 's/^ID=//p' "$inf" | tr -d '\r')
    now() { date +%s.%N; }
    # driven_install SETUP: its seconds on stdout, or "failed" after its log.
    driven_install() {
      prefix=$scratch/wine-prefix
      rm -rf "$prefix"
      cp -a "$template" "$prefix"
      started_at=$(now)
      status=0
      WINEPREFIX=$prefix WINEDLLOVERRIDES=winemenubuilder.exe=d \
        sh "$root/cmake/wine-run.sh" "$driver" install "Z:$1" "$group" "$id" \
        > "$scratch/install.log" 2>&1 || status=$?
      ended_at=$(now)
      WINEPREFIX=$prefix wineserver -w 2>/dev/null || true
      rm -rf "$prefix"
      if [ $status -ne 0 ]; then
        echo "install speed: $1 under Wine failed (status $status):" >&2
        tail -n 20 "$scratch/install.log" >&2
        echo failed
      else
        awk -v a="$started_at" -v b="$ended_at" 'BEGIN { printf "%.3f", b - a }'
      fi
    }
    t0=$(now)
    "$setupkit" extract "$scratch/large.exe" -C "$scratch/extracted" --quiet
    t1=$(now)
    rm -rf "$scratch/extracted"
    native=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')
    sample=$(driven_install "$scratch/sample.exe")
    large=$(driven_install "$scratch/large.exe")
    if [ "$sample" != failed ] && [ "$large" != failed ]; then
      awk -v native="$native" -v sample="$sample" -v wine="$large" 'BEGIN {
        printf "\nInstall of the large setup (wall-clock seconds; target: ratio <= 1.5)\n"
        printf "%-44s %10s\n", "", "s"
        printf "%-44s %10.2f\n", "Setup.exe under Wine (driven, defaults)", wine
        printf "%-44s %10.2f\n", "setupkit extract, native", native
        printf "%-44s %10.2f\n", "ratio (Wine / native)", wine / native
        printf "%-44s %10.2f\n", "the sample setup under Wine (start-up)", sample
        printf "%-44s %10.2f\n", "ratio without the start-up", (wine - sample) / native
      }'
    fi
  fi
fi

echo "== stub sizes"
printf '\nSetup stubs (bytes)\n%-14s %10s %10s %8s\n' "" "size" "limit" "ratio"
for stub in "$win64/setup/setup-x64.exe" "$root/build/win32/setup/setup-x86.exe"; do
  if [ -f "$stub" ]; then
    size=$(stat -c %s "$stub")
    printf '%-14s %10d %10d %8s\n' "$(basename "$stub")" "$size" 65536 \
      "$(awk -v s="$size" 'BEGIN { printf "%.3f", s / 65536 }')"
  else
    printf '%-14s %10s\n' "$(basename "$stub")" "not built"
  fi
done
echo
echo "make bench: $(( $(date +%s) - started )) s"
