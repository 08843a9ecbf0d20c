#!/usr/bin/env bash
# One library of every text file of Debian's fortunes and fortunes-min packages, built
# with the options recommended for fortune collections; then check, and a dump built
# back and compared byte for byte. Prints how many quotations were stored and why any
# were left out, and the build's CPU time against strfile on the same texts joined
# (paired, as bench/toolkit.sh measures), for the texts named and for the folder recipe
# (-twbrf on the folder, its .dat indexes and .u8 links among the texts). For scale, the
# same against bench/build_floor.c, the least a build does with these texts (read them,
# write, sync and replace a file of their bytes), and that with the bytes kept aside and
# read back as --fit-headers keeps its bodies. Exits 1 when the goal, the folder recipe at
# most 1.2 times strfile, is missed, or the dump does not build back.
#   bench/fortune_collection.sh
set -euo pipefail
cd "$(dirname "$0")/.."

source bench/lib/build.sh
need_packages fortunes fortunes-min fortune-mod python3
build_release veltis21-lib
bench_work
lib="$build/veltis21-lib"
collection=/usr/share/games/fortunes
texts=()
while IFS= read -r f; do texts+=("$f"); done < <(find "$collection" -maxdepth 1 -type f ! -name '*.dat' ! -name '*.u8' | sort)
quotations=0
for f in "${texts[@]}"; do
  # Quotations: runs of lines between lines that hold only %.
  n=$(awk '/^%\r?$/ { if (open) count++; open = 0; next } { open = 1 } END { if (open) count++; print count + 0 }' "$f")
  quotations=$((quotations + n))
done
echo "${#texts[@]} texts in $collection, $quotations quotations"

plain_refused=0
for f in "${texts[@]}"; do
  "$lib" build "$f" "$work/one.quo" "$work/one.idx" 2>/dev/null || plain_refused=$((plain_refused + 1))
done
echo "plain build, one text at a time: $plain_refused of ${#texts[@]} refused"

options=(--expand-tabs --wrap --break-words --replace --fit-headers --skip)
echo "veltis21-lib build ${options[*]} <every text> all.quo all.idx"
"$lib" build "${options[@]}" "${texts[@]}" "$work/all.quo" "$work/all.idx" 2> "$work/build.log" || true
sed 's/^/  /' "$work/build.log"
"$lib" check "$work/all.quo" "$work/all.idx" > "$work/check.log" || true
tail -n 1 "$work/check.log"
"$lib" dump "$work/all.quo" "$work/all.idx" > "$work/all.txt"
"$lib" build "$work/all.txt" "$work/again.quo" "$work/again.idx" 2>/dev/null
if cmp -s "$work/all.quo" "$work/again.quo" && cmp -s "$work/all.idx" "$work/again.idx"; then
  echo "dump built back: identical"
else
  echo "dump built back: DIFFERENT"
  failed=1
fi
stored=$(( $(stat -c %s "$work/all.idx") / 4 ))
[ "$stored" -eq "$quotations" ] || failed=1
echo "stored $stored of $quotations quotations"
cat "${texts[@]}" > "$work/joined.txt"
gcc -O2 -Wall -o "$work/build_floor" bench/build_floor.c
touch "$work/floor.quo"
python3 - "$lib" "$work" "$collection" "${options[@]}" -- "${texts[@]}" <<'PY'
import sys
sys.path.insert(0, 'bench/lib')
from cpu_time import paired
lib, work, collection = sys.argv[1], sys.argv[2], sys.argv[3]
split = sys.argv.index('--')
options, texts = sys.argv[4:split], sys.argv[split + 1:]
strfile = ['strfile', '-s', f'{work}/joined.txt', f'{work}/joined.dat']
met = True
for name, build, goal in (('every text named', [lib, 'build', *options, *texts, f'{work}/t.quo', f'{work}/t.idx'], None),
                          ('the folder recipe, -twbrf on the folder',
                           [lib, 'build', '-twbrf', collection, f'{work}/r.quo', f'{work}/r.idx'], 1.2)):
    a, b, ratio = paired(build, strfile, 5, 3)
    verdict = '(for scale)' if goal is None else f'(goal: at most {goal}) {"met" if ratio <= goal else "NOT MET"}'
    met = met and (goal is None or ratio <= goal)
    print(f'build of {name}, CPU time: {a * 1e3:.1f} ms; strfile on the texts joined: {b * 1e3:.1f} ms; '
          f'paired ratio {ratio:.2f} {verdict}')
for name, floor in (('read, write, sync and replace', [f'{work}/build_floor', f'{work}/floor.quo', *texts]),
                    ('the same, the bytes kept aside and read back',
                     [f'{work}/build_floor', '--aside', f'{work}/floor.quo', *texts])):
    a, b, ratio = paired(floor, strfile, 5, 3)
    print(f'for scale, the least a build does ({name}): {a * 1e3:.1f} ms; strfile: {b * 1e3:.1f} ms; '
          f'paired ratio {ratio:.2f}')
sys.exit(0 if met else 1)
PY
[ "${failed:-0}" -eq 0 ]
