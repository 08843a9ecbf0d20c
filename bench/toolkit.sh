#!/usr/bin/env bash
# The toolkit on 16,384 quotations (about 1 MB of text) against strfile building the
# same text, in CPU time (user and system, from wait4): the build syncs its files and
# strfile does not, and that wait is durability, not work. Commands are paired, each
# round A B B A, and the median of the rounds' ratios is reported. Also the system
# calls of check, dump and find, the build's own peak memory (VmHWM at its exit, by
# bench/peak_memory.c), and find against grep -ci on the dumped text. Writes the table to build-release/bench/toolkit.md; exits 1 when a
# goal is missed.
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
gcc -O2 -Wall -o "$work/peak_memory" bench/peak_memory.c
"$work/peak_memory" "$lib" build "$work/quotes.txt" "$work/m.quo" "$work/m.idx" | cut -d' ' -f1 > "$work/build-kb"

python3 - "$work" "$lib" "$rounds" "$runs" "$results" <<'PY'
import os, sys
sys.path.insert(0, 'bench/lib')
from cpu_time import paired as paired_cpu

work, lib, rounds, runs, results = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
q, i, text = f'{work}/lib.quo', f'{work}/lib.idx', f'{work}/quotes.txt'
commands = {
    'build': [lib, 'build', text, f'{work}/b.quo', f'{work}/b.idx'],
    'check': [lib, 'check', q, i],
    'dump': [lib, 'dump', q, i],
    'find': [lib, 'find', q, i, 'author 42'],
    'strfile': ['strfile', '-s', text, f'{work}/quotes.dat'],
    'grep -ci': ['grep', '-ci', 'author 42', f'{work}/dumped.txt'],
}

def paired(a, b):
    return paired_cpu(commands[a], commands[b], rounds, runs)

def calls(name):
    # % time, seconds, usecs/call, calls, [errors,] total
    return int([l for l in open(f'{work}/strace-{name}') if 'total' in l][-1].split()[3])

text_bytes = os.path.getsize(text)
build_kb = int(open(f'{work}/build-kb').read().split()[-1])
rows, checks = [], []
for name in ('build', 'check', 'dump', 'find'):
    a, b, ratio = paired(name, 'strfile')
    rows.append(f'| {name} | {a * 1e3:.2f} ms | {b * 1e3:.2f} ms | {ratio:.2f} |')
    checks.append((f'{name} CPU time vs strfile\'s build (at most 1)', f'{ratio:.2f}', ratio <= 1))
a, b, find_grep = paired('find', 'grep -ci')
checks.append(('find CPU time vs grep -ci on the dumped text (at most 2)', f'{find_grep:.2f}', find_grep <= 2))
for name in ('check', 'dump', 'find'):
    n = calls(name)
    checks.append((f'{name}: system calls (at most 200)', str(n), n <= 200))
checks.append(('build: peak memory, its own VmHWM (at most 4 MiB)', f'{build_kb:,} kB', build_kb <= 4096))
out = [f'16,384 quotations, {text_bytes:,} bytes of text; CPU time, the median of {rounds} rounds A B B A of '
       f'{runs} runs each:', '', '| command | CPU time | strfile | paired ratio |', '|---|---:|---:|---:|']
out += rows
out += ['', '| goal | measured | met |', '|---|---:|---|']
out += [f'| {n} | {v} | {"yes" if ok else "NO"} |' for n, v, ok in checks]
text_out = '\n'.join(out) + '\n'
open(results, 'w').write(text_out)
print(text_out, end='')
sys.exit(0 if all(ok for _, _, ok in checks) else 1)
PY
