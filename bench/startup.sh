#!/usr/bin/env bash
# Whole-process cost of one run, side by side: veltis21 on libraries of 1 and 16,384
# quotations, fortune on the same quotations, and C programs that write the same bytes
# in one write (the floors, static and dynamic). With standard output a file: system
# calls (strace -c), page faults and peak memory (GNU time), instructions (callgrind,
# repeatable) and wall time. Then a run drawn on a pseudo-terminal against
# the static floor writing the same terminal bytes to the same pseudo-terminal. Ends
# with the goals and whether each is met. Wall times are taken with bench/pty_timer.c,
# which starts each run the same way whether its output is a file or a terminal.
#   bench/startup.sh
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/lib/packages.sh
need_packages cmake g++ make valgrind fortune-mod time python3 strace libc6-dev
fortune=/usr/games/fortune

build=build-release
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target veltis21 veltis21-lib >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gcc -O2 -Wall -pthread -o "$work/pty_timer" bench/pty_timer.c -lutil

source bench/lib/quotations.sh
for n in 1 16384; do
  make_quotations "$n" "$work/q$n.txt"
  "$build/veltis21-lib" build "$work/q$n.txt" "$work/q$n.quo" "$work/q$n.idx"
  strfile -s "$work/q$n.txt" "$work/q$n.txt.dat"
done

export TERM=xterm-256color LANG=C.UTF-8
unset NO_COLOR LC_ALL LC_CTYPE

# The floors: the bytes of one run, written by a C program with a single write. One
# for a file, one for the pseudo-terminal (the bytes the program sends there).
make_floor() {
  python3 - "$1" "$2.c" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
body = ','.join(str(b) for b in data)
open(sys.argv[2], 'w').write(
    '#include <unistd.h>\nstatic const unsigned char frame[] = {%s};\n'
    'int main(void) { return write(1, frame, sizeof frame) == (ssize_t)sizeof frame ? 0 : 1; }\n' % body)
PY
  gcc -O2 -static -o "$2-static" "$2.c"
  gcc -O2 -o "$2-dynamic" "$2.c"
}
"$build/veltis21" "$work/q1.quo" "$work/q1.idx" > "$work/frame.txt"
make_floor "$work/frame.txt" "$work/floor"
"$work/pty_timer" capture "$work/frame.tty" "$build/veltis21" "$work/q1.quo" "$work/q1.idx"
make_floor "$work/frame.tty" "$work/tty-floor"

names=(veltis21-1 veltis21-16384 fortune-16384 floor-static floor-dynamic)
commands=(
  "$build/veltis21 $work/q1.quo $work/q1.idx"
  "$build/veltis21 $work/q16384.quo $work/q16384.idx"
  "$fortune $work/q16384.txt"
  "$work/floor-static"
  "$work/floor-dynamic"
)

instructions() {
  local best=
  for _ in 1 2 3; do
    local n
    n=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >"$work/out" | sed -n 's/.*Collected : \([0-9]*\).*/\1/p')
    if [ -z "$best" ] || [ "$n" -lt "$best" ]; then best=$n; fi
  done
  echo "$best"
}
# Peak memory (KiB) and page faults, the smallest of three runs.
memory() {
  local best_kb= best_faults=
  for _ in 1 2 3; do
    local kb faults
    read -r kb faults < <(/usr/bin/time -f '%M %R' "$@" 2>&1 >"$work/out" | tail -n 1)
    if [ -z "$best_kb" ] || [ "$kb" -lt "$best_kb" ]; then best_kb=$kb; fi
    if [ -z "$best_faults" ] || [ "$faults" -lt "$best_faults" ]; then best_faults=$faults; fi
  done
  echo "$best_kb $best_faults"
}
system_calls() {
  strace -f -c -o "$work/strace" "$@" >"$work/out"
  awk '/total/ { print $4 }' "$work/strace" | tail -n 1
}

declare -A ir kb faults calls
for i in "${!names[@]}"; do
  # shellcheck disable=SC2086
  ir[${names[$i]}]=$(instructions ${commands[$i]})
  # shellcheck disable=SC2086
  read -r kb[${names[$i]}] faults[${names[$i]}] < <(memory ${commands[$i]})
  # shellcheck disable=SC2086
  calls[${names[$i]}]=$(system_calls ${commands[$i]})
done

# Wall time: every command in turn, round after round, so that all see the same
# machine; the median of each round's median.
for round in 1 2 3 4 5 6 7 8 9; do
  for i in "${!names[@]}"; do
    # shellcheck disable=SC2086
    read -r median _ < <("$work/pty_timer" file 200 ${commands[$i]})
    echo "$round ${names[$i]} $median" >> "$work/file-times"
  done
done

# On the pseudo-terminal, alternated so that both see the same machine.
for round in 1 2 3 4 5 6 7 8 9; do
  for who in veltis21 floor; do
    if [ "$who" = veltis21 ]; then
      run=("$build/veltis21" "$work/q1.quo" "$work/q1.idx")
    else
      run=("$work/tty-floor-static")
    fi
    read -r median _ < <("$work/pty_timer" pty 200 "${run[@]}")
    echo "$round $who $median" >> "$work/tty-times"
  done
done

python3 - "$work/file-times" "$work/tty-times" \
  "${ir[veltis21-1]}" "${ir[veltis21-16384]}" "${ir[fortune-16384]}" "${ir[floor-static]}" "${ir[floor-dynamic]}" \
  "${kb[veltis21-1]}" "${kb[veltis21-16384]}" "${kb[fortune-16384]}" "${kb[floor-static]}" "${kb[floor-dynamic]}" \
  "${faults[veltis21-1]}" "${faults[veltis21-16384]}" "${faults[fortune-16384]}" "${faults[floor-static]}" "${faults[floor-dynamic]}" \
  "${calls[veltis21-1]}" "${calls[veltis21-16384]}" "${calls[fortune-16384]}" "${calls[floor-static]}" "${calls[floor-dynamic]}" <<'PY'
import statistics, sys

def rounds(path):
    runs = {}
    for line in open(path):
        round_number, who, median = line.split()
        runs.setdefault(who, {})[round_number] = float(median)
    return runs

def medians(runs):
    return {w: statistics.median(v.values()) for w, v in runs.items()}

# A ratio is taken within each round, whose runs saw the same machine, and the median
# of those is the one reported.
def paired_ratio(runs, a, b):
    return statistics.median(runs[a][r] / runs[b][r] for r in runs[a])

file_rounds, tty_rounds = rounds(sys.argv[1]), rounds(sys.argv[2])
wall, tty = medians(file_rounds), medians(tty_rounds)
names = ['veltis21-1', 'veltis21-16384', 'fortune-16384', 'floor-static', 'floor-dynamic']
columns = [dict(zip(names, map(int, sys.argv[3 + 5 * k:8 + 5 * k]))) for k in range(4)]
ir, kb, faults, calls = columns
print('Standard output a file:\n')
print('| run | instructions | system calls | page faults | wall time | peak memory |')
print('|---|---:|---:|---:|---:|---:|')
for n in names:
    print(f"| {n} | {ir[n]:,} | {calls[n]} | {faults[n]} | {wall[n]:.0f} µs | {kb[n]:,} KiB |")
print('\n(wall time: the median of 9 rounds of 200 runs each, the commands taking turns)')
print('\nDrawn on a pseudo-terminal that never answers (80x25, the same way):\n')
print('| run | wall time |')
print('|---|---:|')
print(f"| veltis21-1 | {tty['veltis21']:.0f} µs |")
print(f"| floor-static, the same bytes | {tty['floor']:.0f} µs |")
file_ratio = paired_ratio(file_rounds, 'veltis21-16384', 'floor-static')
tty_ratio = paired_ratio(tty_rounds, 'veltis21', 'floor')
checks = [
    ('instructions per run (at most 75,000)', f"{ir['veltis21-16384']:,}", ir['veltis21-16384'] <= 75000),
    ('16,384 vs 1 quotation (within 5 %)', f"{ir['veltis21-16384'] / ir['veltis21-1']:.4f}",
     abs(ir['veltis21-16384'] / ir['veltis21-1'] - 1) <= 0.05),
    ('wall time vs static floor, file, paired by round (at most 1.15)', f'{file_ratio:.2f}', file_ratio <= 1.15),
    ('wall time vs static floor, pseudo-terminal, paired by round (at most 1.15)', f'{tty_ratio:.2f}', tty_ratio <= 1.15),
    ('system calls, file (at most 32)', str(calls['veltis21-16384']), calls['veltis21-16384'] <= 32),
    ('peak memory (at most 800 KiB)', f"{kb['veltis21-16384']:,} KiB", kb['veltis21-16384'] <= 800),
    ('instructions vs fortune (at most 1/50)', f"1/{ir['fortune-16384'] / ir['veltis21-16384']:.0f}",
     ir['veltis21-16384'] * 50 <= ir['fortune-16384']),
]
print('\n| goal | measured | met |')
print('|---|---:|---|')
for name, value, ok in checks:
    print(f'| {name} | {value} | {"yes" if ok else "NO"} |')
PY
