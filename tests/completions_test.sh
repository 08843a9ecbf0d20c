#!/usr/bin/env bash
# The shell completions of packaging/completions/: each names every command and every
# option that veltis21-lib COMMAND --help gives, and each shell, driven, offers them:
# the commands for "veltis21-lib b", the options for "build --", a library's files
# for "check", iconv's sets for --charset. A shell that is not installed is skipped.
#   completions_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
completions=$1/packaging/completions
lib=$2/veltis21-lib
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "$*"; failed=1; }

commands=$("$lib" --help | sed -n 's/^ *\(Usage:\)\? *veltis21-lib \([a-z]\+\) .*/\2/p' | sort -u)
[ -n "$commands" ] || fail "no command in the help"
for file in veltis21-lib.bash veltis21-lib.fish _veltis21-lib; do
  for command in $commands; do
    grep -qw -- "$command" "$completions/$file" || fail "$file: no command $command"
    for option in $("$lib" "$command" --help | grep -oE -- '--[a-z][a-z-]+' | sort -u); do
      grep -q -- "${option#--}" "$completions/$file" || fail "$file: no option $option for $command"
    done
  done
done
build_options=$("$lib" build --help | grep -oE -- '--[a-z][a-z-]+' | sort -u)

cd "$work"
touch mine.quo mine.idx notes.txt
mkdir folder
offered_for_check='folder mine.quo'

if command -v bash > /dev/null; then
  drive() {
    bash --norc -c 'compopt() { :; }; source "$0"; COMP_WORDS=("${@}"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1));
                    _veltis21_lib; printf "%s\n" "${COMPREPLY[@]}"' "$completions/veltis21-lib.bash" "$@" | sort | xargs
  }
  [ "$(drive veltis21-lib b)" = build ] || fail "bash, veltis21-lib b: $(drive veltis21-lib b)"
  offered=$(drive veltis21-lib build --)
  for option in $build_options; do [[ " $offered " == *" $option"[=\ ]* ]] || fail "bash, build --: no $option in $offered"; done
  [ "$(drive veltis21-lib check '')" = "$offered_for_check" ] || fail "bash, check: $(drive veltis21-lib check '')"
  [[ " $(drive veltis21-lib build --charset = ISO-8859-) " == *" ISO-8859-1 "* ]] || fail "bash, --charset: no ISO-8859-1"
fi

if command -v fish > /dev/null; then
  drive() {
    fish --no-config -c "source '$completions/veltis21-lib.fish'; complete -C '$1'" | cut -f1 | sort | xargs
  }
  [ "$(drive 'veltis21-lib b')" = build ] || fail "fish, veltis21-lib b: $(drive 'veltis21-lib b')"
  offered=$(drive 'veltis21-lib build --')
  for option in $build_options; do [[ " $offered " == *" $option "* ]] || fail "fish, build --: no $option in $offered"; done
  [ "$(drive 'veltis21-lib check ')" = "folder/ mine.idx mine.quo" ] || fail "fish, check: $(drive 'veltis21-lib check ')"
  [[ " $(drive 'veltis21-lib build --charset=ISO-8859-') " == *" --charset=ISO-8859-1 "* ]] || fail "fish, --charset: no ISO-8859-1"
fi

if command -v zsh > /dev/null; then
  # The completion function called as zsh's completion calls it, with what it hands to
  # the completion system's _describe and _arguments written out.
  drive() {
    zsh -f -c '_describe() { shift 3; print -l -- ${(P)1}; }; _arguments() { print -l -- "$@"; }
               fpath=("$0" $fpath); autoload -Uz _veltis21-lib; words=("$@"); CURRENT=$#words; _veltis21-lib' \
      "$completions" "$@"
  }
  [ "$(drive veltis21-lib b | grep -c '^[a-z]*:')" -eq "$(wc -w <<< "$commands")" ] || fail "zsh, veltis21-lib b: $(drive veltis21-lib b)"
  offered=$(drive veltis21-lib build --)
  for option in $build_options; do grep -q -- "$option" <<< "$offered" || fail "zsh, build --: no $option"; done
  drive veltis21-lib check '' | grep -q '1:quote file:_files -g "\*.quo' || fail "zsh, check: $(drive veltis21-lib check '')"
fi
exit "$failed"
