#!/usr/bin/env bash
# The start-up snippets, made from packaging/shell/ with this build's programs and sample
# library: each shows a quotation in an interactive shell on a terminal (a pseudo-terminal
# by script(1)), the library that VELTIS21_LIBRARY names where it is set, and not a byte
# where the shell is not interactive or its output is no terminal (scp, rsync, ssh host
# command). A shell that is not installed is skipped.
#   shell_snippets_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Installed under a prefix with a space in it, which the snippets must quote.
share="$work/my share"
mkdir -p "$share/veltis21"
cp "$build/data/veltis21.quo" "$build/data/veltis21.idx" "$share/veltis21/"
printf 'Mine alone.\n' > "$work/mine.txt"
"$build/veltis21-lib" build "$work/mine.txt" "$work/mine.quo" "$work/mine.idx"
failed=0
ran=0
for shell in bash zsh fish; do
  command -v "$shell" > /dev/null || { echo "$shell is not installed: skipped"; continue; }
  ran=$((ran + 1))
  snippet="$work/veltis21.$shell"
  sed -e "s|@VELTIS_BINDIR@|$build|g" -e "s|@VELTIS_DATADIR@|$share|g" \
    "$source_dir/packaging/shell/veltis21.$shell.in" > "$snippet"
  mkdir -p "$share/veltis21/shell"
  cp "$snippet" "$share/veltis21/shell/"
  # The start-up line as the snippet's own comment gives it.
  documented=$(sed -n "s|^#   \(.*veltis21/shell/veltis21\.$shell'.*\)\$|\1|p" "$source_dir/packaging/shell/veltis21.$shell.in")
  [ -n "$documented" ] || { echo "$shell: no start-up line in the snippet's comment"; failed=1; continue; }
  interactive=(-i)
  case $shell in
    bash) interactive=(--norc --noprofile -i) ;;
    zsh) interactive=(-f -i) ;;
    fish) interactive=(--no-config -i) ;;
  esac
  source_line="source $snippet"
  on_terminal() { env TERM=dumb "$@" script -qec "$shell ${interactive[*]} -c '$source_line'" /dev/null; }
  shown=$(on_terminal)
  grep -q 'VELTIS QUOTES, 2.1 by Orbanwick' <<<"$shown" || { echo "$shell on a terminal showed: $shown"; failed=1; }
  mine=$(on_terminal VELTIS21_LIBRARY="$work/mine")
  grep -q 'Mine alone\.' <<<"$mine" || { echo "$shell with VELTIS21_LIBRARY showed: $mine"; failed=1; }
  # Standard output only: an interactive shell without a terminal says so itself, on
  # standard error.
  piped=$(TERM=dumb "$shell" "${interactive[@]}" -c "$source_line" 2> /dev/null < /dev/null | wc -c)
  [ "$piped" -eq 0 ] || { echo "$shell, output a pipe, wrote $piped bytes"; failed=1; }
  script_run=$(TERM=dumb script -qec "$shell -c '$source_line'" /dev/null | wc -c)
  [ "$script_run" -eq 0 ] || { echo "$shell, not interactive, wrote $script_run bytes"; failed=1; }
  # The documented line: the quotation where the snippet is installed (under a prefix
  # with a space); where the package is gone, nothing, and a status of 0 for the prompt.
  installed=${documented//@VELTIS_DATADIR@/$share}
  printf '%s\n' "$installed" > "$work/rc.$shell"
  source_line="source $work/rc.$shell"
  shown=$(on_terminal)
  grep -q 'VELTIS QUOTES, 2.1 by Orbanwick' <<<"$shown" || { echo "$shell, the documented line, showed: $shown"; failed=1; }
  status_of='$?'
  [ "$shell" = fish ] && status_of='$status'
  gone=$("$shell" "${interactive[@]}" -c "${documented//@VELTIS_DATADIR@/$work/gone}; echo status=$status_of" 2> /dev/null < /dev/null)
  [ "$gone" = status=0 ] || { echo "$shell, the documented line with the package gone, left: $gone"; failed=1; }
done
[ "$ran" -gt 0 ] || { echo "no shell to try"; exit 77; }
exit "$failed"
