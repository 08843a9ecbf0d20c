#!/usr/bin/env bash
# The toolkit on 16,384 quotations (about 1 MB of text) against strfile building the
# same text, in CPU time (user and system, from wait4): the build syncs its files and
# strfile does not, and that wait is durability, not work. Commands are paired, each
# round A B B A, and the median of the rounds' ratios is reported. Also the system
# calls of check, dump and find, the build's own peak memory (VmHWM at its exit, by
# bench/peak_memory.c, calibrated on a program that only exits) on that text, on about
# the largest library the format holds and on a refused text 2.5 times as large, find
# against grep -ci and dump against cat on the dumped text, and the build of the largest
# library against strfile. Then the pace beyond ASCII (bench/lib/pace_texts.py), each
# against its twin: build -r and dump of box-drawing and accented text against its ASCII
# twin, build -U against build (16,384 quotations of words, and 10 MB of the largest
# library's long ones), and build --charset=ISO-8859-1 of a Latin-1 text against the
# build of the same text in UTF-8, with those builds' peak memory. Writes the table to
# build-release/bench/toolkit.md; exits 1 when a goal is missed.
#   bench/toolkit.sh [ROUNDS] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-9}
runs=${2:-5}

source bench/lib/build.sh
need_packages fortune-mod python3 strace time grep
build_release veltis21-lib
bench_work
results=$(results_file toolkit)
source bench/lib/quotations.sh
make_quotations 16384 "$work/quotes.txt"
lib="$build/veltis21-lib"
"$lib" build "$work/quotes.txt" "$work/lib.quo" "$work/lib.idx"
"$lib" dump "$work/lib.quo" "$work/lib.idx" > "$work/dumped.txt"
for command in check dump find; do
  words=("$command" "$work/lib.quo" "$work/lib.idx")
  [ "$command" = find ] && words+=('author 42')
  strace -f -c -o "$work/strace-$command" "$lib" "${words[@]}" > /dev/null
done
make_largest_library "$work/largest.txt"
# More than a library holds, refused: 2.5 times the largest.
cat "$work/largest.txt" "$work/largest.txt" "$work/largest.txt" > "$work/refused.txt"
head -c $(( $(stat -c %s "$work/largest.txt") * 5 / 2 )) "$work/refused.txt" > "$work/refused-53.txt"
python3 bench/lib/pace_texts.py "$work"
head -c 10000000 "$work/largest.txt" > "$work/ten.txt"
printf '\n%%\n' >> "$work/ten.txt"
for text in box ascii; do "$lib" build -r "$work/$text.txt" "$work/$text.quo" "$work/$text.idx"; done
gcc -O2 -Wall -o "$work/peak_memory" bench/peak_memory.c
gcc -O2 -static -nostdlib -o "$work/exit_only" bench/exit_only.c
peak() { "$work/peak_memory" "$@" 2>/dev/null | cut -d' ' -f1; }
{
  peak "$lib" build "$work/quotes.txt" "$work/m.quo" "$work/m.idx"
  peak "$lib" build "$work/largest.txt" "$work/m.quo" "$work/m.idx"
  peak "$lib" build "$work/refused-53.txt" "$work/m.quo" "$work/m.idx"
  peak "$work/exit_only"
} > "$work/build-kb"
{
  echo "build -r of the box-drawing text|$(peak "$lib" build -r "$work/box.txt" "$work/m.quo" "$work/m.idx")"
  echo "build -U of 10 MB of long quotations|$(peak "$lib" build -U "$work/ten.txt" "$work/m.quo" "$work/m.idx")"
  echo "build --charset of the Latin-1 text|$(peak "$lib" build --charset=ISO-8859-1 "$work/latin1.txt" "$work/m.quo" "$work/m.idx")"
} > "$work/pace-kb"

python3 - "$work" "$lib" "$rounds" "$runs" "$results" <<'PY'
import os, sys
sys.path.insert(0, 'bench/lib')
from cpu_time import paired as paired_cpu
from goals import finish

work, lib, rounds, runs, results = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
q, i, text = f'{work}/lib.quo', f'{work}/lib.idx', f'{work}/quotes.txt'
commands = {
    'build': [lib, 'build', text, f'{work}/b.quo', f'{work}/b.idx'],
    'check': [lib, 'check', q, i],
    'dump': [lib, 'dump', q, i],
    'find': [lib, 'find', q, i, 'author 42'],
    'strfile': ['strfile', '-s', text, f'{work}/quotes.dat'],
    'grep -ci': ['grep', '-ci', 'author 42', f'{work}/dumped.txt'],
    'cat': ['cat', f'{work}/dumped.txt'],
    'build largest': [lib, 'build', f'{work}/largest.txt', f'{work}/l.quo', f'{work}/l.idx'],
    'strfile largest': ['strfile', '-s', f'{work}/largest.txt', f'{work}/largest.dat'],
}

def paired(a, b):
    return paired_cpu(commands[a], commands[b], rounds, runs)

def calls(name):
    # % time, seconds, usecs/call, calls, [errors,] total
    return int([l for l in open(f'{work}/strace-{name}') if 'total' in l][-1].split()[3])

text_bytes = os.path.getsize(text)
build_kb, largest_kb, refused_kb, exit_kb = (int(n) for n in open(f'{work}/build-kb').read().split())
rows, checks = [], []
for name in ('build', 'check', 'dump', 'find'):
    a, b, ratio = paired(name, 'strfile')
    rows.append(f'| {name} | {a * 1e3:.2f} ms | {b * 1e3:.2f} ms | {ratio:.2f} |')
    checks.append((f'{name} CPU time vs strfile\'s build (at most 1)', f'{ratio:.2f}', ratio <= 1))
a, b, find_grep = paired('find', 'grep -ci')
checks.append(('find CPU time vs grep -ci on the dumped text (at most 1)', f'{find_grep:.2f}', find_grep <= 1))
a, b, dump_cat = paired('dump', 'cat')
checks.append(('dump CPU time vs cat of the dumped text (at most 1.5)', f'{dump_cat:.2f}', dump_cat <= 1.5))
a, b, largest = paired('build largest', 'strfile largest')
rows.append(f'| build, the largest library ({os.path.getsize(f"{work}/largest.txt") / 1e6:.1f} MB of text) | '
            f'{a * 1e3:.2f} ms | {b * 1e3:.2f} ms | {largest:.2f} |')
checks.append(('build of the largest library vs strfile (at most 1)', f'{largest:.2f}', largest <= 1))
for name in ('check', 'dump', 'find'):
    n = calls(name)
    checks.append((f'{name}: system calls (at most 200)', str(n), n <= 200))
for what, kb in (('16,384 quotations', build_kb), ('the largest library', largest_kb),
                 ('a refused text of 2.5 times that', refused_kb)):
    checks.append((f'build of {what}: peak memory, its own VmHWM (at most 4 MiB)', f'{kb:,} kB', kb <= 4096))
checks.append(('calibration: VmHWM of a program that only exits (at most 16 kB)', f'{exit_kb:,} kB', exit_kb <= 16))
# The pace beyond ASCII: each command against its twin of the same shape.
w = lambda name: f'{work}/{name}'
build = lambda *words: [lib, 'build', *words, w('p.quo'), w('p.idx')]
pace_rows = []
for what, a, b, goal in (
        ('build -r, box-drawing and accented text vs its ASCII twin', build('-r', w('box.txt')),
         build('-r', w('ascii.txt')), 3),
        ('dump of that library vs its ASCII twin\'s', [lib, 'dump', w('box.quo'), w('box.idx')],
         [lib, 'dump', w('ascii.quo'), w('ascii.idx')], 2),
        ('build -U vs build, 16,384 quotations of words', build('-U', w('words.txt')), build(w('words.txt')), 2),
        ('build -U vs build, 10 MB of long quotations', build('-U', w('ten.txt')), build(w('ten.txt')), 2),
        ('build --charset=ISO-8859-1 of a Latin-1 text vs build of it in UTF-8',
         build('--charset=ISO-8859-1', w('latin1.txt')), build(w('latin.txt')), 1.5)):
    ta, tb, ratio = paired_cpu(a, b, rounds, runs)
    pace_rows.append(f'| {what} | {ta * 1e3:.2f} ms | {tb * 1e3:.2f} ms | {ratio:.2f} |')
    checks.append((f'{what} (at most {goal})', f'{ratio:.2f}', ratio <= goal))
for line in open(w('pace-kb')):
    what, kb = line.rstrip('\n').split('|')
    checks.append((f'{what}: peak memory, its own VmHWM (at most 8 MiB)', f'{int(kb):,} kB', int(kb) <= 8192))
out = [f'16,384 quotations, {text_bytes:,} bytes of text; CPU time, the median of {rounds} rounds A B B A of '
       f'{runs} runs each:', '', '| command | CPU time | strfile | paired ratio |', '|---|---:|---:|---:|']
out += rows
out += ['', 'Beyond ASCII, each against its twin:', '', '| command | CPU time | twin | paired ratio |',
        '|---|---:|---:|---:|']
out += pace_rows
finish(results, out, checks)
PY
