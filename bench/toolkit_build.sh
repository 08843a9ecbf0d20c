#!/usr/bin/env bash
# How long veltis21-lib takes to build a library of 16,384 quotations (the most an
# index can hold), best of several runs, from a Release build.
#   bench/toolkit_build.sh [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
build=build-release
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target veltis21-lib >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# From number 10,000 on a header leaves room for a two-digit length, so every
# quotation here stays under 100 bytes: two lines and an attribution.
awk 'BEGIN {
  for (i = 1; i <= 16384; i++) {
    printf "Quotation %d: a short saying,\n", i
    printf "\tand a second line.\n"
    printf "\t\t-- Author %d\n%%\n", i % 97
  }
}' > "$work/quotes.txt"

best=
for ((i = 0; i < runs; i++)); do
  start=$(date +%s%N)
  "$build/veltis21-lib" build "$work/quotes.txt" "$work/lib.quo" "$work/lib.idx"
  end=$(date +%s%N)
  ms=$(( (end - start) / 1000000 ))
  if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
done
"$build/veltis21-lib" check "$work/lib.quo" "$work/lib.idx" | tail -n 1
echo "build of 16384 quotations ($(wc -c < "$work/quotes.txt") bytes of text): best of $runs runs: ${best} ms"
