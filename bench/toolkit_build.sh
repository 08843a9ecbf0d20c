#!/usr/bin/env bash
# veltis21-lib building a library of 16,384 quotations (the most an index can hold)
# against strfile indexing the same text, side by side in one hyperfine run, from a
# Release build. Goal: at most 2 times strfile's wall time.
#   bench/toolkit_build.sh [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-30}

packages=(cmake g++ make hyperfine fortune-mod python3)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  else
    echo "bench/toolkit_build.sh needs these Debian packages: ${missing[*]}" >&2
    exit 1
  fi
fi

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
