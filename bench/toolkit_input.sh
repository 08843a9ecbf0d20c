#!/usr/bin/env bash
# veltis21-lib reading a large text from a file and through a pipe, at 25, 50 and 100 MB
# (one long quotation, which the build reads, converts and then refuses as too long).
# Goals: through a pipe at most 2 times the file's wall time, and the time linear in the
# size (100 MB at most 5 times 25 MB). Exits non-zero when a goal is missed.
#   bench/toolkit_input.sh [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}

source bench/lib/build.sh
need_packages hyperfine python3
build_release veltis21-lib
bench_work
lib="$work/lib.quo $work/lib.idx"
commands=()
for mb in 25 50 100; do
  head -c "${mb}000000" < <(yes 'A line of a quotation that goes on and on.') > "$work/$mb.txt"
  commands+=(-n "file $mb" "$build/veltis21-lib build $work/$mb.txt $lib || true")
  commands+=(-n "pipe $mb" "cat $work/$mb.txt | $build/veltis21-lib build - $lib || true")
done
hyperfine --shell=bash --warmup 1 --runs "$runs" --export-json "$work/times.json" "${commands[@]}" >/dev/null
python3 - "$work/times.json" <<'PY'
import json, sys
t = {r['command']: r['mean'] for r in json.load(open(sys.argv[1]))['results']}
ok = True
for mb in (25, 50, 100):
    ratio = t[f'pipe {mb}'] / t[f'file {mb}']
    met = ratio <= 2
    ok &= met
    print(f'{mb:>3} MB: file {t[f"file {mb}"]*1e3:7.1f} ms, pipe {t[f"pipe {mb}"]*1e3:7.1f} ms, '
          f'pipe / file {ratio:.2f} (goal: at most 2) {"met" if met else "NOT MET"}')
growth = t['pipe 100'] / t['pipe 25']
met = growth <= 5
ok &= met
print(f'pipe, 100 MB / 25 MB: {growth:.2f} (linear: 4; goal: at most 5) {"met" if met else "NOT MET"}')
sys.exit(0 if ok else 1)
PY
