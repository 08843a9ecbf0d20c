#!/usr/bin/env bash
# The documented recipe, run on the fortune folder that Debian's fortunes and
# fortunes-min packages install: every quotation of every text in it is stored, and the
# library is sound. Skipped (77) where the folder is not there.
#   tests/fortune_recipe_test.sh TOOLKIT
set -euo pipefail
lib=$1
folder=/usr/share/games/fortunes
if [ ! -d "$folder" ]; then
  echo "$folder is not installed (packages fortunes, fortunes-min): skipped"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$lib" build -twbrf "$folder" "$work/f.quo" "$work/f.idx" 2> "$work/build.log" || {
  cat "$work/build.log"
  exit 1
}
# The quotations of the texts there: runs of lines between lines that hold only %, in
# each regular file that is no .dat index and no link to another.
expected=0
for f in "$folder"/*; do
  [ -f "$f" ] && [ ! -L "$f" ] && [ "${f%.dat}" = "$f" ] || continue
  n=$(awk '/^%\r*$/ { if (open) count++; open = 0; next } { open = 1 } END { if (open) count++; print count + 0 }' "$f")
  expected=$((expected + n))
done
# Quiet: no line for the strfile indexes or for the links to texts already read; what is
# left is a line for each kind of change the build made or thing it found (at most 6
# kinds here: empty quotations, closest forms, "?", folds, repeats, numbered ahead).
if grep -E '\.dat|named again|\.u8' "$work/build.log"; then
  echo "the recipe spoke of the indexes or the links"
  exit 1
fi
[ "$(wc -l < "$work/build.log")" -le 6 ] || { echo "the recipe said:"; cat "$work/build.log"; exit 1; }
# --quiet says nothing where nothing refuses the build.
"$lib" build -q -twbrf "$folder" "$work/q.quo" "$work/q.idx" 2> "$work/quiet.log"
[ ! -s "$work/quiet.log" ] || { echo "build -q said:"; cat "$work/quiet.log"; exit 1; }
cmp "$work/f.quo" "$work/q.quo" && cmp "$work/f.idx" "$work/q.idx"
summary=$("$lib" check "$work/f.quo" "$work/f.idx" | tail -n 1)
case "$summary" in
  *": $expected entries, $expected distinct records, "*": sound") ;;
  *) echo "expected $expected quotations stored and sound; check says: $summary"; cat "$work/build.log"; exit 1 ;;
esac
echo "$expected quotations from $folder stored"
