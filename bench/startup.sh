#!/usr/bin/env bash
# Whole-process cost of one run, side by side: veltis21 on libraries of 1 and 16,384
# quotations, fortune on the same quotations, and C floors that do the same file work
# as the program (open both files, fstat, two preads) and write the same bytes in one
# write: linked statically with glibc and with musl, and dynamically with glibc. With standard output a file: system calls
# (strace -c), page faults and peak memory (GNU time), instructions (callgrind,
# repeatable) and wall time. Then a run drawn on a pseudo-terminal against the static
# floor writing the same terminal bytes there. Wall times are paired: bench/pty_timer.c
# runs the two commands in rounds A B B A and takes the median of the rounds' ratios.
# Writes the tables to build-release/bench/startup.md; exits 1 when a goal is missed.
#   bench/startup.sh [ROUNDS] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-15}
runs=${2:-100}

source bench/lib/build.sh
need_packages valgrind fortune-mod time python3 strace libc6-dev musl-tools musl-dev
fortune=/usr/games/fortune
build_release veltis21 veltis21-lib
bench_work
results=$(results_file startup)
gcc -O2 -Wall -pthread -o "$work/pty_timer" bench/pty_timer.c -lutil

source bench/lib/quotations.sh
for n in 1 16384; do
  make_quotations "$n" "$work/q$n.txt"
  "$build/veltis21-lib" build "$work/q$n.txt" "$work/q$n.quo" "$work/q$n.idx"
  strfile -s "$work/q$n.txt" "$work/q$n.txt.dat"
done

export TERM=xterm-256color LANG=C.UTF-8
unset NO_COLOR LC_ALL LC_CTYPE

# The floors: the file work of one run (open the quote file and the index, fstat,
# stat, a pread of the entry and one of the record), then the bytes of the run in a
# single write. One for a file, one for the pseudo-terminal (the bytes the program
# sends there). And a program that does nothing, for what the timer itself costs.
make_floor() {
  python3 - "$1" "$2.c" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
body = ','.join(str(b) for b in data)
open(sys.argv[2], 'w').write("""#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
static const unsigned char frame[] = {%s};
int main(int argc, char **argv) {
  if (argc < 3) return 2;
  struct stat q, i;
  int quote = open(argv[1], O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (quote < 0 || fstat(quote, &q) != 0) return 1;
  int index = open(argv[2], O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (index < 0 || stat(argv[2], &i) != 0) return 1;
  unsigned char entry[4], record[4096];
  if (pread(index, entry, sizeof entry, 0) != 4) return 1;
  const long offset = entry[0] | entry[1] << 8 | entry[2] << 16 | (long)entry[3] << 24;
  if (pread(quote, record, sizeof record, offset) < 0) return 1;
  return write(1, frame, sizeof frame) == (ssize_t)sizeof frame ? 0 : 1;
}
""" % body)
PY
  gcc -O2 -static -o "$2-static" "$2.c"
  musl-gcc -O2 -static -o "$2-musl" "$2.c"
  gcc -O2 -o "$2-dynamic" "$2.c"
}
"$build/veltis21" "$work/q1.quo" "$work/q1.idx" > "$work/frame.txt"
make_floor "$work/frame.txt" "$work/floor"
"$work/pty_timer" capture "$work/frame.tty" "$build/veltis21" "$work/q1.quo" "$work/q1.idx"
make_floor "$work/frame.tty" "$work/tty-floor"
printf 'int main(void) { return 0; }\n' > "$work/nothing.c"
musl-gcc -O2 -static -o "$work/nothing" "$work/nothing.c"

names=(veltis21-1 veltis21-16384 fortune-16384 floor-static floor-musl floor-dynamic)
commands=(
  "$build/veltis21 $work/q1.quo $work/q1.idx"
  "$build/veltis21 $work/q16384.quo $work/q16384.idx"
  "$fortune $work/q16384.txt"
  "$work/floor-static $work/q16384.quo $work/q16384.idx"
  "$work/floor-musl $work/q16384.quo $work/q16384.idx"
  "$work/floor-dynamic $work/q16384.quo $work/q16384.idx"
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

# Wall time, paired: each command against the static glibc floor, to a file; the
# program against the musl floor; the program against the glibc floor on the
# pseudo-terminal; the timer's own cost, a program that does nothing against itself.
declare -A wall ratio
for i in 0 1 2 4 5; do
  # shellcheck disable=SC2086
  read -r wall[${names[$i]}] floor_time ratio[${names[$i]}] < <("$work/pty_timer" pair file "$rounds" "$runs" \
    ${commands[$i]} -- "$work/floor-static" "$work/q16384.quo" "$work/q16384.idx")
done
wall[floor-static]=$floor_time
read -r _ _ ratio_musl < <("$work/pty_timer" pair file "$rounds" "$runs" \
  "$build/veltis21" "$work/q16384.quo" "$work/q16384.idx" -- "$work/floor-musl" "$work/q16384.quo" "$work/q16384.idx")
read -r wall[tty] wall[tty-floor] ratio[tty] < <("$work/pty_timer" pair pty "$rounds" "$runs" \
  "$build/veltis21" "$work/q1.quo" "$work/q1.idx" -- "$work/tty-floor-static" "$work/q1.quo" "$work/q1.idx")
read -r wall[nothing] _ ratio[nothing] < <("$work/pty_timer" pair file "$rounds" "$runs" "$work/nothing" -- "$work/nothing")

for n in "${names[@]}"; do
  echo "$n ${ir[$n]} ${calls[$n]} ${faults[$n]} ${kb[$n]} ${wall[$n]} ${ratio[$n]:-1}" >> "$work/table"
done
echo "tty ${wall[tty]} ${wall[tty-floor]} ${ratio[tty]}" >> "$work/pty"
echo "nothing ${wall[nothing]} ${ratio[nothing]}" >> "$work/timer"
size=$(stat -c %s "$build/veltis21")
python3 - "$work/table" "$work/pty" "$work/timer" "$results" "$rounds" "$runs" "$ratio_musl" "$size" <<'PY'
import sys
rows = {}
for line in open(sys.argv[1]):
    n, ir, calls, faults, kb, wall, ratio = line.split()
    rows[n] = dict(ir=int(ir), calls=int(calls), faults=int(faults), kb=int(kb), wall=float(wall), ratio=float(ratio))
_, tty_wall, tty_floor, tty_ratio = open(sys.argv[2]).read().split()
_, nothing_wall, nothing_ratio = open(sys.argv[3]).read().split()
rounds, runs = sys.argv[5], sys.argv[6]
musl_ratio, size = float(sys.argv[7]), int(sys.argv[8])
out = []
out.append('Standard output a file:\n')
out.append('| run | instructions | system calls | page faults | wall time | vs static floor, paired | peak memory |')
out.append('|---|---:|---:|---:|---:|---:|---:|')
for n, r in rows.items():
    paired = '1' if n == 'floor-static' else f"{r['ratio']:.3f}"
    out.append(f"| {n} | {r['ir']:,} | {r['calls']} | {r['faults']} | {r['wall']:.0f} µs | {paired} | {r['kb']:,} KiB |")
out.append(f'\n(wall time: the median of {rounds} rounds A B B A of {runs} runs each; a program that does nothing')
out.append(f'takes {float(nothing_wall):.0f} µs so, the timer\'s own cost, and {float(nothing_ratio):.3f} against itself)')
out.append('\nDrawn on a pseudo-terminal that never answers (80x25, the same way):\n')
out.append('| run | wall time |')
out.append('|---|---:|')
out.append(f'| veltis21-1 | {float(tty_wall):.0f} µs |')
out.append(f'| floor-static, the same file work and bytes | {float(tty_floor):.0f} µs |')
out.append(f'\nveltis21-16384 against floor-musl, to a file, paired: {musl_ratio:.3f}; the program is {size:,} bytes')
v, f = rows['veltis21-16384'], rows['fortune-16384']
checks = [
    ('instructions per run (at most 35,000)', f"{v['ir']:,}", v['ir'] <= 35000),
    ('16,384 vs 1 quotation (within 5 %)', f"{v['ir'] / rows['veltis21-1']['ir']:.4f}",
     abs(v['ir'] / rows['veltis21-1']['ir'] - 1) <= 0.05),
    ('wall time vs static glibc floor, file, paired (at most 0.8)', f"{v['ratio']:.3f}", v['ratio'] <= 0.8),
    ('wall time vs static glibc floor, pseudo-terminal, paired (at most 0.8)', f'{float(tty_ratio):.3f}',
     float(tty_ratio) <= 0.8),
    ('wall time vs static musl floor, file, paired (at most 1.3)', f'{musl_ratio:.3f}', musl_ratio <= 1.3),
    ('system calls, file (at most 24)', str(v['calls']), v['calls'] <= 24),
    ('peak memory (at most 500 KiB)', f"{v['kb']:,} KiB", v['kb'] <= 500),
    ('program size (at most 400 KB)', f'{size:,} bytes', size <= 400000),
    ('instructions vs fortune (at most 1/50)', f"1/{f['ir'] / v['ir']:.0f}", v['ir'] * 50 <= f['ir']),
]
out.append('\n| goal | measured | met |')
out.append('|---|---:|---|')
for name, value, ok in checks:
    out.append(f'| {name} | {value} | {"yes" if ok else "NO"} |')
text = '\n'.join(out) + '\n'
open(sys.argv[4], 'w').write(text)
print(text, end='')
sys.exit(0 if all(ok for _, _, ok in checks) else 1)
PY
