#!/usr/bin/env bash
# The man pages, set at 60 columns: no word hyphenated at a line end (groff marks its
# own breaks with U+2010), so that a path or a command copied from the page works; and
# set without a warning from troff at 80 and 60 columns.
#   man_pages_test.sh BUILD_DIR
set -euo pipefail
failed=0
for page in "$1"/man/veltis21.1 "$1"/man/veltis21-lib.1; do
  broken=$(groff -man -Tutf8 -rLL=60n "$page" 2>/dev/null | grep -E '‐$' || true)
  [ -z "$broken" ] || { echo "$page breaks words at line ends:"; echo "$broken"; failed=1; }
  # Set as man sets them at 80 and at 60 columns: not a warning from troff ("cannot
  # adjust line" where a word is too long for what is left of a line).
  for width in 80 60; do
    warned=$(groff -man -Tutf8 -rLL=${width}n -ww "$page" 2>&1 >/dev/null || true)
    [ -z "$warned" ] || { echo "$page at $width columns: $warned"; failed=1; }
  done
done
exit "$failed"
