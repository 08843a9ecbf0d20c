# Sourced by the scripts: need_packages NAME... installs the Debian packages among
# NAME... that are missing, with apt-get as root (after an apt-get update), and
# otherwise names them and ends the script.
# A name without an architecture is the machine's own (or one for all): the same
# library installed for another architecture (by scripts/cross) is not it.
need_packages() {
  local missing=() p native
  native=$(dpkg --print-architecture)
  for p in "$@"; do
    if [[ $p == *:* ]]; then
      dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
    else
      dpkg-query -W -f='${Status} ${Architecture}\n' "$p" 2>/dev/null |
        grep -Eq "^install ok installed ($native|all)$" || missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "$(basename "$0") needs these Debian packages: ${missing[*]}" >&2
    echo "install them, as root, with: apt-get install ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  echo "$(basename "$0"): installing ${missing[*]}" >&2
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}
