# bash completion for veltis21-lib: its commands, each command's options, and file
# names by their role (texts and folders for build; a library's .quo, then its .idx,
# for the others). The options are those of veltis21-lib COMMAND --help, which a test
# holds this file to.
_veltis21_lib() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} command=${COMP_WORDS[1]-}
  COMPREPLY=()
  if [ "$COMP_CWORD" -eq 1 ]; then
    mapfile -t COMPREPLY < <(compgen -W 'build check dump show find recover --help --version' -- "$cur")
    return
  fi
  # --charset=NAME: bash splits the word at "=", so the set's name is a word of its own.
  if [ "$prev" = = ] && [ "${COMP_WORDS[COMP_CWORD-2]}" = --charset ] || { [ "$prev" = --charset ] && [ "$cur" = = ]; }; then
    [ "$cur" = = ] && cur=
    mapfile -t COMPREPLY < <(compgen -W "$(iconv -l 2>/dev/null | tr ', ' '\n\n' | sed -e 's|//$||' -e '/^$/d')" -- "$cur")
    return
  fi
  local options='-h --help'
  case $command in
    build)
      options+=' -t --expand-tabs -w --wrap -b --break-words -r --replace -f --fit-headers -s --skip -u --unique'
      options+=' -U --unique-loosely -v --verbose -q --quiet --charset= --max-lines= --min-lines= --max-chars='
      options+=' --min-chars=' ;;
    find) options+=' -E --extended-regexp --text' ;;
  esac
  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    [[ ${COMPREPLY[0]-} == *= ]] && compopt -o nospace
    return
  fi
  compopt -o filenames
  if [ "$command" = build ]; then
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    return
  fi
  # The operands so far, past the command and its options.
  local operands=0 k
  for ((k = 2; k < COMP_CWORD; ++k)); do [[ ${COMP_WORDS[k]} == -* ]] || operands=$((operands + 1)); done
  local suffix=
  case $operands in
    0) suffix=quo ;;
    1) suffix=idx ;;
    *) return ;;  # show's number, find's text
  esac
  mapfile -t COMPREPLY < <(compgen -d -- "$cur"; compgen -f -X "!*.$suffix" -- "$cur")
}
complete -F _veltis21_lib veltis21-lib
