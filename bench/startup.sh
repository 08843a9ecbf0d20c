#!/usr/bin/env bash
# Whole-process cost of one run, to a file and on a pseudo-terminal (the way a shell's
# start-up file runs it), side by side: veltis21 on libraries of 1 and 16,384
# quotations of three lines, fortune on the same quotations, and C floors that do the
# least this job needs: open both files, read the time of day and the local zone
# (localtime_r), read the index entry and the record, and write the same bytes in one
# write, linked statically with musl (the floor of the goals) and with glibc, and
# dynamically with glibc. For each: system calls (strace -c), instructions (callgrind,
# repeatable), the program's own peak memory and page faults (bench/peak_memory.c: VmHWM
# at its exit, not its launcher's) and wall time. Wall times are paired: bench/pty_timer.c
# runs two commands in rounds A B B A and takes the median of the rounds' ratios. Then
# the cost of a body byte and of an empty body row, from bodies of 28,000 bytes on one
# line and of 32,760 empty lines. Every run sees the same 44 environment variables.
# Writes the tables to build-release/bench/startup.md; exits 1 when a goal is missed.
#   bench/startup.sh [ROUNDS] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-15}
runs=${2:-100}

source bench/lib/build.sh
need_packages valgrind fortune-mod python3 strace libc6-dev musl-tools musl-dev tzdata
fortune=/usr/games/fortune
build_release veltis21 veltis21-lib
bench_work
results=$(results_file startup)
gcc -O2 -Wall -pthread -o "$work/pty_timer" bench/pty_timer.c -lutil
gcc -O2 -Wall -o "$work/peak_memory" bench/peak_memory.c

source bench/lib/quotations.sh
for n in 1 16384; do
  make_quotations "$n" "$work/q$n.txt"
  "$build/veltis21-lib" build "$work/q$n.txt" "$work/q$n.quo" "$work/q$n.idx"
  strfile -s "$work/q$n.txt" "$work/q$n.txt.dat"
done
# Bodies that only the format's limits bound, for the cost of a byte and of a row.
python3 - "$work" <<'PY'
import struct, sys
def library(name, body):
    record = f"1 {len(body)}".ljust(8).encode() + b"\n" + body
    open(f"{sys.argv[1]}/{name}.quo", "wb").write(bytes((b - 0x5A) & 0xFF for b in record))
    open(f"{sys.argv[1]}/{name}.idx", "wb").write(struct.pack("<i", 0))
words = b"The quick brown fox jumps over the lazy dog and keeps on running far. "
library("line-short", (words * 3)[:210])
library("line-long", (words * 400)[:28000])
# Lines that fit a 40-column band as they fit the full one: the same rows either way.
line = b"The quick brown fox jumps over it.\n"
library("lines-short", (line * 6)[:210])
library("lines-long", (line * 800)[:28000])
library("rows-few", b"x" + b"\n" * 3)
library("rows-half", b"x" + b"\n" * 16380)
library("rows-many", b"x" + b"\n" * 32760)
PY

# The same 44 variables for every run: what a login shell has, give or take.
environment=(TERM=xterm-256color LANG=C.UTF-8 HOME=/root PATH=/usr/local/bin:/usr/bin:/bin SHELL=/bin/bash
  USER=root LOGNAME=root PWD=/root)
for i in $(seq 1 36); do environment+=("BENCH_FILLER_$i=value number $i of the shell's environment"); done
run_env() { env -i "${environment[@]}" "$@"; }

# The floors, for a file and for the pseudo-terminal (the bytes the program sends there).
make_floor() {
  python3 - "$1" "$2.c" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
body = ','.join(str(b) for b in data)
open(sys.argv[2], 'w').write("""#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
static const unsigned char frame[] = {%s};
int main(int argc, char **argv) {
  if (argc < 3) return 2;
  struct stat q, i;
  int quote = open(argv[1], O_RDONLY | O_NONBLOCK);
  if (quote < 0 || fstat(quote, &q) != 0) return 1;
  int index = open(argv[2], O_RDONLY | O_NONBLOCK);
  if (index < 0 || fstat(index, &i) != 0) return 1;
  time_t now = time(NULL);
  struct tm local;
  if (localtime_r(&now, &local) == NULL) return 1;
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
run_env "$build/veltis21" "$work/q1.quo" "$work/q1.idx" > "$work/frame.txt"
make_floor "$work/frame.txt" "$work/floor"
run_env "$work/pty_timer" capture "$work/frame.tty" "$build/veltis21" "$work/q1.quo" "$work/q1.idx"
make_floor "$work/frame.tty" "$work/tty-floor"
printf 'int main(void) { return 0; }\n' > "$work/nothing.c"
musl-gcc -O2 -static -o "$work/nothing" "$work/nothing.c"
# For the memory probe: a program that only exits, with no C library at all.
gcc -O2 -nostdlib -static -o "$work/exit_only" bench/exit_only.c

# MODE is file or pty: on a pty the command runs under pty_timer capture, on 80x25, or
# PTY_TIMER_COLUMNS wide.
on() {
  local mode=$1
  shift
  if [ "$mode" = pty ]; then
    run_env ${PTY_TIMER_COLUMNS:+"PTY_TIMER_COLUMNS=$PTY_TIMER_COLUMNS"} "$work/pty_timer" capture /dev/null "$@"
  else
    run_env "$@" > /dev/null
  fi
}
instructions() {
  local mode=$1 best=
  shift
  for _ in 1 2 3; do
    on "$mode" "$(command -v valgrind)" --tool=callgrind --callgrind-out-file=/dev/null --log-file="$work/callgrind" "$@"
    local n
    n=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/callgrind")
    if [ -z "$best" ] || [ "$n" -lt "$best" ]; then best=$n; fi
  done
  echo "$best"
}
system_calls() {
  local mode=$1
  shift
  on "$mode" "$(command -v strace)" -f -c -o "$work/strace" "$@"
  awk '/total/ { print $4 }' "$work/strace" | tail -n 1
}
# The program's own peak memory (kB) and page faults, the smallest of three runs.
memory() {
  local best_kb= best_faults=
  for _ in 1 2 3; do
    local kb faults
    read -r kb faults < <(run_env "$work/peak_memory" "$@")
    if [ -z "$best_kb" ] || [ "$kb" -lt "$best_kb" ]; then best_kb=$kb; fi
    if [ -z "$best_faults" ] || [ "$faults" -lt "$best_faults" ]; then best_faults=$faults; fi
  done
  echo "$best_kb $best_faults"
}

names=(veltis21-1 veltis21-16384 fortune-16384 floor-musl floor-static floor-dynamic)
commands=(
  "$build/veltis21 $work/q1.quo $work/q1.idx"
  "$build/veltis21 $work/q16384.quo $work/q16384.idx"
  "$fortune $work/q16384.txt"
  "$work/floor-musl $work/q16384.quo $work/q16384.idx"
  "$work/floor-static $work/q16384.quo $work/q16384.idx"
  "$work/floor-dynamic $work/q16384.quo $work/q16384.idx"
)
declare -A ir kb faults calls
for i in "${!names[@]}"; do
  n=${names[$i]}
  # shellcheck disable=SC2086
  ir[$n]=$(instructions file ${commands[$i]})
  # shellcheck disable=SC2086
  read -r kb[$n] faults[$n] < <(memory ${commands[$i]})
  # shellcheck disable=SC2086
  calls[$n]=$(system_calls file ${commands[$i]})
done
v="$build/veltis21 $work/q16384.quo $work/q16384.idx"
# shellcheck disable=SC2086
ir[pty]=$(instructions pty $v)
# shellcheck disable=SC2086
calls[pty]=$(system_calls pty $v)
read -r kb[exit-only] _ < <(memory "$work/exit_only")

# The cost of a byte and of a row: the difference of two bodies over what differs.
declare -A body
for mode in file pty; do
  for name in line-short line-long rows-few rows-many; do
    body[$mode-$name]=$(instructions "$mode" "$build/veltis21" "$work/$name.quo" "$work/$name.idx")
  done
done
# The narrow band, 40 columns, against the full one on bodies of the same rows, and on
# the long line, which folds there onto 700 rows and at 80 columns overwrites one.
for columns in 80 40; do
  for name in lines-short lines-long line-short line-long; do
    body[pty$columns-$name]=$(PTY_TIMER_COLUMNS=$columns instructions pty "$build/veltis21" "$work/$name.quo" "$work/$name.idx")
  done
done
read -r kb[rows-few] _ < <(memory "$build/veltis21" "$work/rows-few.quo" "$work/rows-few.idx")
read -r kb[rows-half] _ < <(memory "$build/veltis21" "$work/rows-half.quo" "$work/rows-half.idx")
read -r kb[rows-many] _ < <(memory "$build/veltis21" "$work/rows-many.quo" "$work/rows-many.idx")

# Wall time, paired: each command against the static musl floor, to a file; the
# program against the musl floor on the pseudo-terminal, and against the static glibc
# floor both ways; the timer's own cost, a program that does nothing against itself.
pair() { run_env "$work/pty_timer" pair "$@"; }
declare -A wall ratio
for i in 0 1 2 4 5; do
  # shellcheck disable=SC2086
  read -r wall[${names[$i]}] floor_time ratio[${names[$i]}] < <(pair file "$rounds" "$runs" \
    ${commands[$i]} -- "$work/floor-musl" "$work/q16384.quo" "$work/q16384.idx")
done
wall[floor-musl]=$floor_time
read -r _ _ ratio[glibc-file] < <(pair file "$rounds" "$runs" \
  "$build/veltis21" "$work/q16384.quo" "$work/q16384.idx" -- "$work/floor-static" "$work/q16384.quo" "$work/q16384.idx")
read -r wall[pty] wall[pty-floor] ratio[pty] < <(pair pty "$rounds" "$runs" \
  "$build/veltis21" "$work/q1.quo" "$work/q1.idx" -- "$work/tty-floor-musl" "$work/q1.quo" "$work/q1.idx")
read -r _ _ ratio[glibc-pty] < <(pair pty "$rounds" "$runs" \
  "$build/veltis21" "$work/q1.quo" "$work/q1.idx" -- "$work/tty-floor-static" "$work/q1.quo" "$work/q1.idx")
read -r wall[nothing] _ ratio[nothing] < <(pair file "$rounds" "$runs" "$work/nothing" -- "$work/nothing")

{
  for n in "${names[@]}"; do
    echo "row $n ${ir[$n]} ${calls[$n]} ${faults[$n]} ${kb[$n]} ${wall[$n]} ${ratio[$n]:-1}"
  done
  echo "pty ${ir[pty]} ${calls[pty]} ${wall[pty]} ${wall[pty-floor]} ${ratio[pty]}"
  echo "glibc ${ratio[glibc-file]} ${ratio[glibc-pty]}"
  echo "nothing ${wall[nothing]} ${ratio[nothing]}"
  for k in "${!body[@]}"; do echo "body $k ${body[$k]}"; done
  echo "memory ${kb[exit-only]} ${kb[rows-few]} ${kb[rows-half]} ${kb[rows-many]}"
  echo "size $(stat -c %s "$build/veltis21")"
} > "$work/measured"
python3 - "$work/measured" "$results" "$rounds" "$runs" <<'PY'
import sys
rows, body, one = {}, {}, {}
for line in open(sys.argv[1]):
    kind, *f = line.split()
    if kind == 'row':
        n, ir, calls, faults, kb, wall, ratio = f
        rows[n] = dict(ir=int(ir), calls=int(calls), faults=int(faults), kb=int(kb), wall=float(wall), ratio=float(ratio))
    elif kind == 'body':
        body[f[0]] = int(f[1])
    else:
        one[kind] = f
rounds, runs = sys.argv[3], sys.argv[4]
pty_ir, pty_calls, pty_wall, pty_floor, pty_ratio = int(one['pty'][0]), int(one['pty'][1]), *map(float, one['pty'][2:])
glibc_file, glibc_pty = map(float, one['glibc'])
nothing_wall, nothing_ratio = map(float, one['nothing'])
exit_only_kb, few_kb, half_kb, many_kb = map(int, one['memory'])
size = int(one['size'][0])
per_byte = {m: (body[f'{m}-line-long'] - body[f'{m}-line-short']) / (28000 - 210) for m in ('file', 'pty')}
per_row = {m: (body[f'{m}-rows-many'] - body[f'{m}-rows-few']) / (32760 - 3) for m in ('file', 'pty')}
narrow = {}
for c in (80, 40):
    narrow[f'{c}-lines'] = (body[f'pty{c}-lines-long'] - body[f'pty{c}-lines-short']) / (28000 - 210)
    narrow[f'{c}-line'] = (body[f'pty{c}-line-long'] - body[f'pty{c}-line-short']) / (28000 - 210)
out = ['Standard output a file (the instructions, system calls and memory of one run; wall time paired):\n',
       '| run | instructions | system calls | page faults | peak memory | wall time | vs musl floor, paired |',
       '|---|---:|---:|---:|---:|---:|---:|']
for n, r in rows.items():
    paired = '1' if n == 'floor-musl' else f"{r['ratio']:.3f}"
    out.append(f"| {n} | {r['ir']:,} | {r['calls']} | {r['faults']} | {r['kb']:,} kB | {r['wall']:.0f} µs | {paired} |")
out.append(f'\n(wall time: the median of {rounds} rounds A B B A of {runs} runs each; a program that does nothing')
out.append(f'takes {nothing_wall:.0f} µs so, the timer\'s own cost, and {nothing_ratio:.3f} against itself. Peak memory is')
out.append(f'VmHWM at the exit: a program that only exits, with no C library, reads {exit_only_kb} kB.)')
out.append('\nOn a pseudo-terminal that never answers (80x25), veltis21-16384, and the wall time of veltis21-1 paired')
out.append('against the musl floor writing the same terminal bytes there:\n')
out.append('| instructions | system calls | wall time | floor\'s wall time | vs musl floor, paired |')
out.append('|---:|---:|---:|---:|---:|')
out.append(f'| {pty_ir:,} | {pty_calls} | {pty_wall:.0f} µs | {pty_floor:.0f} µs | {pty_ratio:.3f} |')
out.append(f'\nAgainst the static glibc floor, paired: {glibc_file:.3f} to a file, {glibc_pty:.3f} on the pseudo-terminal.')
out.append(f'A body byte costs {per_byte["file"]:.1f} instructions to a file and {per_byte["pty"]:.1f} on the pseudo-terminal;')
out.append(f'an empty body row {per_row["file"]:.0f} and {per_row["pty"]:.0f}. Peak memory with 3 empty rows: {few_kb} kB, with')
out.append(f'16,380: {half_kb} kB, with 32,760: {many_kb} kB. The program is {size:,} bytes.')
out.append(f'\nOn a 40-column pseudo-terminal (the narrow band) a body byte costs {narrow["40-lines"]:.1f} instructions')
out.append(f'in lines that fit, against {narrow["80-lines"]:.1f} at 80 columns; in one line that folds onto 700 rows,')
out.append(f'{narrow["40-line"]:.1f}, against {narrow["80-line"]:.1f} at 80 columns, where it overwrites a single row.')
v, f = rows['veltis21-16384'], rows['fortune-16384']
checks = [
    ('system calls, file (at most 14)', str(v['calls']), v['calls'] <= 14),
    ('system calls, pseudo-terminal (at most 20)', str(pty_calls), pty_calls <= 20),
    ('instructions, file (at most 12,000)', f"{v['ir']:,}", v['ir'] <= 12000),
    ('instructions, pseudo-terminal (at most 15,000)', f'{pty_ir:,}', pty_ir <= 15000),
    ('16,384 vs 1 quotation (within 5 %)', f"{v['ir'] / rows['veltis21-1']['ir']:.4f}",
     abs(v['ir'] / rows['veltis21-1']['ir'] - 1) <= 0.05),
    ('instructions per body byte, file and pty (at most 15)', f"{per_byte['file']:.1f}, {per_byte['pty']:.1f}",
     max(per_byte.values()) <= 15),
    ('instructions per body byte, 40 vs 80 columns, lines that fit both (at most 3 times)',
     f'{narrow["40-lines"] / narrow["80-lines"]:.2f}', narrow['40-lines'] <= 3 * narrow['80-lines']),
    ('instructions per empty body row, file and pty (at most 100)', f"{per_row['file']:.0f}, {per_row['pty']:.0f}",
     max(per_row.values()) <= 100),
    # Past a few rows the output buffer (16 KiB) and the record's read (4 KiB) are full:
    # from there the memory must not grow with the rows (a page of slack, for where the
    # stack begins).
    ('memory with 32,760 rows vs 16,380 (within a page)', f'{many_kb - half_kb} kB', many_kb - half_kb <= 4),
    ('wall time vs static musl floor, file, paired (at most 1.10)', f"{v['ratio']:.3f}", v['ratio'] <= 1.10),
    ('wall time vs static musl floor, pseudo-terminal, paired (at most 1.10)', f'{pty_ratio:.3f}', pty_ratio <= 1.10),
    ('wall time vs static glibc floor, file and pty, paired (at most 0.5)', f'{glibc_file:.3f}, {glibc_pty:.3f}',
     max(glibc_file, glibc_pty) <= 0.5),
    ('peak memory (at most 200 kB)', f"{v['kb']:,} kB", v['kb'] <= 200),
    ('the memory probe on a program that only exits (at most 16 kB)', f'{exit_only_kb} kB', exit_only_kb <= 16),
    ('program size (at most 400 KB)', f'{size:,} bytes', size <= 400000),
    ('instructions vs fortune (at most 1/50)', f"1/{f['ir'] / v['ir']:.0f}", v['ir'] * 50 <= f['ir']),
]
sys.path.insert(0, 'bench/lib')
from goals import finish
finish(sys.argv[2], out, checks)
PY
