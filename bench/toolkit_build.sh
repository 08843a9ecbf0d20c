#!/usr/bin/env bash
# veltis21-lib building a library of 16,384 quotations (the most an index can hold)
# against strfile indexing the same text, side by side in one hyperfine run, from a
# Release build. Goal: at most 2 times strfile's wall time.
#   bench/toolkit_build.sh [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-30}

source scripts/lib/packages.sh
need_packages cmake g++ make hyperfine fortune-mod python3

build=build-release
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target veltis21-lib >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source bench/lib/quotations.sh
make_quotations 16384 "$work/quotes.txt"

hyperfine -N --warmup 3 --runs "$runs" --export-json "$work/times.json" \
  -n "veltis21-lib build" "$build/veltis21-lib build $work/quotes.txt $work/lib.quo $work/lib.idx" \
  -n "strfile" "strfile -s $work/quotes.txt $work/quotes.dat" >/dev/null
"$build/veltis21-lib" check "$work/lib.quo" "$work/lib.idx" | tail -n 1
python3 - "$work/times.json" "$(wc -c < "$work/quotes.txt")" <<'PY'
import json, sys
times = {r['command']: r for r in json.load(open(sys.argv[1]))['results']}
print(f'16,384 quotations, {int(sys.argv[2]):,} bytes of text:')
for name, r in times.items():
    print(f"  {name}: {r['mean']*1e3:.1f} ± {r['stddev']*1e3:.1f} ms")
ratio = times['veltis21-lib build']['mean'] / times['strfile']['mean']
print(f'build / strfile: {ratio:.2f} (goal: at most 2) {"met" if ratio <= 2 else "NOT MET"}')
PY
