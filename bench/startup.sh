#!/usr/bin/env bash
# Whole-process cost of one run, side by side: veltis21 on libraries of 1 and 16,384
# quotations, fortune on the same quotations, and a minimal C program that writes the
# same bytes (the floor). Standard output is a file in every case. Reports
# instructions per run (callgrind, repeatable), wall time (hyperfine), peak memory,
# the ratios against the targets, and the toolkit's build against strfile.
#   bench/startup.sh
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake g++ make valgrind hyperfine fortune-mod time python3)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  else
    echo "bench/startup.sh needs these Debian packages: ${missing[*]}" >&2
    exit 1
  fi
fi
fortune=/usr/games/fortune

build=build-release
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target veltis21 veltis21-lib >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Quotations of two lines and an attribution, under 100 bytes each, as a library of
# 16,384 must keep them.
make_text() {
  awk -v n="$1" 'BEGIN {
    for (i = 1; i <= n; i++) {
      printf "Quotation %d: a short saying,\n", i
      printf "\tand a second line.\n"
      printf "\t\t-- Author %d\n%%\n", i % 97
    }
  }' > "$2"
}
for n in 1 16384; do
  make_text "$n" "$work/q$n.txt"
  "$build/veltis21-lib" build "$work/q$n.txt" "$work/q$n.quo" "$work/q$n.idx"
  strfile -s "$work/q$n.txt" "$work/q$n.txt.dat"
done

# The floor: the bytes of one run, written by a C program with a single write.
"$build/veltis21" "$work/q1.quo" "$work/q1.idx" > "$work/frame.txt"
python3 - "$work/frame.txt" "$work/floor.c" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
body = ','.join(str(b) for b in data)
open(sys.argv[2], 'w').write(
    '#include <unistd.h>\nstatic const unsigned char frame[] = {%s};\n'
    'int main(void) { return write(1, frame, sizeof frame) == (ssize_t)sizeof frame ? 0 : 1; }\n' % body)
PY
gcc -O2 -o "$work/floor" "$work/floor.c"

instructions() {
  local best=
  for _ in 1 2 3; do
    local n
    n=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >"$work/out" | sed -n 's/.*Collected : \([0-9]*\).*/\1/p')
    if [ -z "$best" ] || [ "$n" -lt "$best" ]; then best=$n; fi
  done
  echo "$best"
}
peak_kb() {
  local best=
  for _ in 1 2 3; do
    local k
    k=$(/usr/bin/time -f '%M' "$@" 2>&1 >"$work/out" | tail -n 1)
    if [ -z "$best" ] || [ "$k" -lt "$best" ]; then best=$k; fi
  done
  echo "$best"
}

names=(veltis21-1 veltis21-16384 fortune-16384 floor)
commands=(
  "$build/veltis21 $work/q1.quo $work/q1.idx"
  "$build/veltis21 $work/q16384.quo $work/q16384.idx"
  "$fortune $work/q16384.txt"
  "$work/floor"
)
declare -A ir kb
for i in "${!names[@]}"; do
  # shellcheck disable=SC2086
  ir[${names[$i]}]=$(instructions ${commands[$i]})
  # shellcheck disable=SC2086
  kb[${names[$i]}]=$(peak_kb ${commands[$i]})
done

hyperfine -N --warmup 20 --runs 300 --output="$work/out" --export-json "$work/times.json" \
  -n veltis21-1 "${commands[0]}" -n veltis21-16384 "${commands[1]}" \
  -n fortune-16384 "${commands[2]}" -n floor "${commands[3]}" >/dev/null
hyperfine -N --warmup 3 --runs 20 --export-json "$work/build.json" \
  -n "veltis21-lib build" "$build/veltis21-lib build $work/q16384.txt $work/b.quo $work/b.idx" \
  -n "strfile" "strfile -s $work/q16384.txt $work/b.dat" >/dev/null

python3 - "$work/times.json" "$work/build.json" \
  "${ir[veltis21-1]}" "${ir[veltis21-16384]}" "${ir[fortune-16384]}" "${ir[floor]}" \
  "${kb[veltis21-1]}" "${kb[veltis21-16384]}" "${kb[fortune-16384]}" "${kb[floor]}" <<'PY'
import json, sys
times = {r['command']: r for r in json.load(open(sys.argv[1]))['results']}
build = {r['command']: r for r in json.load(open(sys.argv[2]))['results']}
names = ['veltis21-1', 'veltis21-16384', 'fortune-16384', 'floor']
ir = dict(zip(names, map(int, sys.argv[3:7])))
kb = dict(zip(names, map(int, sys.argv[7:11])))
print('| run | instructions | wall time (mean ± sd) | peak memory |')
print('|---|---:|---:|---:|')
for n in names:
    t = times[n]
    print(f"| {n} | {ir[n]:,} | {t['mean']*1e6:.0f} ± {t['stddev']*1e6:.0f} µs | {kb[n]:,} KiB |")
print()
checks = [
    ('instructions vs fortune (at most 1/50)', ir['veltis21-16384'] / ir['fortune-16384'], ir['veltis21-16384'] * 50 <= ir['fortune-16384']),
    ('instructions vs floor (at most 3x)', ir['veltis21-16384'] / ir['floor'], ir['veltis21-16384'] <= 3 * ir['floor']),
    ('16,384 vs 1 quotation (within 5 %)', ir['veltis21-16384'] / ir['veltis21-1'], abs(ir['veltis21-16384'] / ir['veltis21-1'] - 1) <= 0.05),
    ('peak memory vs fortune (at most 1x)', kb['veltis21-16384'] / kb['fortune-16384'], kb['veltis21-16384'] <= kb['fortune-16384']),
]
print('| target | ratio | met |')
print('|---|---:|---|')
for name, ratio, ok in checks:
    print(f'| {name} | {ratio:.4f} | {"yes" if ok else "NO"} |')
print()
for n, r in build.items():
    print(f"{n} of 16,384 quotations: {r['mean']*1e3:.1f} ± {r['stddev']*1e3:.1f} ms")
PY
