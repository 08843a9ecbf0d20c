#!/usr/bin/env bash
# A run drawn on a pseudo-terminal whose far end never answers (as under `script` or in
# an editor's shell) against the same run with standard output a file, timed the same
# way side by side. Goal: the terminal run costs at most 1.5 times the file run.
#   bench/terminal.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-500}
source scripts/lib/packages.sh
need_packages cmake g++ make python3

build=build-release
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target veltis21 sample_library >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gcc -O2 -Wall -pthread -o "$work/pty_timer" bench/pty_timer.c -lutil

run=("$build/veltis21" "$build/data/veltis21.quo" "$build/data/veltis21.idx" -N)
export TERM=xterm-256color
unset NO_COLOR
# Alternated, so that both see the same machine.
for round in 1 2 3; do
  for where in file pty; do
    read -r median mean < <("$work/pty_timer" "$where" "$runs" "${run[@]}")
    echo "$where $median $mean" >> "$work/times"
  done
done
python3 - "$work/times" <<'PY'
import sys, statistics
rows = [line.split() for line in open(sys.argv[1])]
median = {w: statistics.median(float(m) for x, m, _ in rows if x == w) for w in ('file', 'pty')}
print('| standard output | median wall time per run |')
print('|---|---:|')
for w, label in (('file', 'a file'), ('pty', 'a pseudo-terminal that never answers')):
    print(f'| {label} | {median[w]:.0f} µs |')
ratio = median['pty'] / median['file']
print(f'\nterminal / file: {ratio:.2f} (goal: at most 1.5) {"met" if ratio <= 1.5 else "NOT MET"}')
PY
