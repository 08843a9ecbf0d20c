#!/usr/bin/env bash
# The toolkit on texts and patterns made to drive it to ruin, each against an ordinary
# twin or a peer, in CPU time (user and system, from wait4), paired in rounds A B B A:
#   - repeats: 16,384 quotations of one length whose first and last 32 bytes are all
#     alike, against 16,384 ordinary ones of the same length, with build, -u, -U and -f
#     (at most 5 times);
#   - memory: the build's own peak (VmHWM, by bench/peak_memory.c) on a line of 300 MB
#     with no line end, on a quotation of 400 MB of "y" lines, on 3 million quotations
#     left out with -v -s, and on the crafted repeats with -u and -f (at most 8 MiB);
#   - find -E against grep -Eci on the dumped text, for patterns with and without .*,
#     on 16,384 short quotations, on 99 of 32 KB and on UTF-8 text (at most 2 times).
# Writes the table to build-release/bench/hostile_inputs.md; exits 1 when a goal is
# missed.
#   bench/hostile_inputs.sh [ROUNDS] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
runs=${2:-3}

source bench/lib/build.sh
need_packages python3 grep
build_release veltis21-lib
bench_work
results=$(results_file hostile_inputs)
lib="$build/veltis21-lib"
gcc -O2 -Wall -o "$work/peak_memory" bench/peak_memory.c

python3 - "$work" <<'PY'
import random, sys
work = sys.argv[1]
random.seed(7)
letters = 'abcdefghijklmnopqrstuvwxyz'
def word(n): return ''.join(random.choice(letters) for _ in range(n))
with open(f'{work}/ends.txt', 'w') as ends, open(f'{work}/plain.txt', 'w') as plain:
    for i in range(16384):
        # 101 bytes: the same 32 at each end, told apart only in the middle.
        ends.write('a' * 32 + f'{i:08d}' + 'b' * 20 + '\n' + 'c' * 8 + 'z' * 32 + '\n%\n')
        plain.write(word(60) + '\n' + word(40) + '\n%\n')
with open(f'{work}/wide.txt', 'w') as wide:
    line = 'x' * 85 + '\n%\n'
    for _ in range(30):
        wide.write(line * 100000)
with open(f'{work}/long-entries.txt', 'w') as f:
    words = ['alpha', 'beta', 'gamma', 'delta', 'echo', 'foxtrot', 'golf', 'hotel', 'india', 'juliet']
    for i in range(99):
        lines, size = [], 0
        while size < 32000:
            lines.append(' '.join(random.choice(words) for _ in range(10)))
            size += len(lines[-1]) + 1
        f.write('\n'.join(lines[:-1]) + '\n%\n')
with open(f'{work}/utf8.txt', 'w', encoding='utf-8') as f:
    for i in range(16384):
        f.write(f'Citation {i} : à côté de l\'été, déjà vu\n\t\t-- Écrivain {i % 97}\n%\n')
PY
head -c 300000000 /dev/zero | tr '\0' x > "$work/line.txt"
{ yes || true; } | head -c 400000000 > "$work/yes.txt"
source bench/lib/quotations.sh
make_quotations 16384 "$work/short.txt"
for text in short long-entries utf8; do
  "$lib" build -r "$work/$text.txt" "$work/$text.quo" "$work/$text.idx"
  "$lib" dump "$work/$text.quo" "$work/$text.idx" > "$work/$text.dump"
done

peak() { "$work/peak_memory" "$@" 2>/dev/null | cut -d' ' -f1; }
{
  echo "a line of 300 MB with no line end|$(peak "$lib" build "$work/line.txt" "$work/m.quo" "$work/m.idx")"
  echo "a quotation of 400 MB of y lines|$(peak "$lib" build "$work/yes.txt" "$work/m.quo" "$work/m.idx")"
  echo "3,000,000 quotations left out, -v -s|$(peak "$lib" build -v -s "$work/wide.txt" "$work/m.quo" "$work/m.idx")"
  echo "the crafted repeats, -u|$(peak "$lib" build -u "$work/ends.txt" "$work/m.quo" "$work/m.idx")"
  echo "the crafted repeats, -f|$(peak "$lib" build -f "$work/ends.txt" "$work/m.quo" "$work/m.idx")"
} > "$work/peaks"

python3 - "$work" "$lib" "$rounds" "$runs" "$results" <<'PY'
import sys
sys.path.insert(0, 'bench/lib')
from cpu_time import paired
from goals import finish

work, lib, rounds, runs, results = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
rows, checks = [], []
for option in ([], ['-u'], ['-U'], ['-f']):
    build = lambda text: [lib, 'build', *option, f'{work}/{text}.txt', f'{work}/r.quo', f'{work}/r.idx']
    a, b, ratio = paired(build('ends'), build('plain'), rounds, runs)
    name = 'build ' + ' '.join(option) if option else 'build'
    rows.append(f'| {name}, repeats alike at their ends | {a * 1e3:.2f} ms | {b * 1e3:.2f} ms | {ratio:.2f} |')
    checks.append((f'{name} on crafted repeats vs an ordinary text (at most 5)', f'{ratio:.2f}', ratio <= 5))
for text, pattern in (('short', 'author 42'), ('short', 'e.*zzqq'), ('short', '^quotation [0-9]+1:'),
                      ('short', '(a|b)*c+d'), ('long-entries', 'e.*zzqq'), ('long-entries', 'alpha beta'),
                      ('long-entries', 'o[a-z]*z'),
                      ('utf8', 'été.*zzqq'), ('utf8', 'écrivain 4[0-9]$')):
    find = [lib, 'find', '-E', f'{work}/{text}.quo', f'{work}/{text}.idx', pattern]
    grep = ['grep', '-Eci', pattern, f'{work}/{text}.dump']
    a, b, ratio = paired(find, grep, rounds, runs)
    rows.append(f'| find -E \'{pattern}\', {text} | {a * 1e3:.2f} ms | {b * 1e3:.2f} ms | {ratio:.2f} |')
    checks.append((f'find -E \'{pattern}\' on {text} vs grep -Eci (at most 2)', f'{ratio:.2f}', ratio <= 2))
for line in open(f'{work}/peaks'):
    what, kb = line.rstrip('\n').split('|')
    checks.append((f'build of {what}: peak memory, its own VmHWM (at most 8 MiB)', f'{int(kb):,} kB',
                   int(kb) <= 8192))
out = [f'CPU time, the median of {rounds} rounds A B B A of {runs} runs each:', '',
       '| command | CPU time | twin or peer | paired ratio |', '|---|---:|---:|---:|']
out += rows
finish(results, out, checks)
PY
