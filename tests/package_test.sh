#!/usr/bin/env bash
# Makes the Debian package, runs lintian on it, installs it, runs the installed program on the installed
# sample library, and removes it again. Only when asked for (VELTIS_TEST_PACKAGE=1, as CI
# does), since it changes the machine; needs root; skipped (77) otherwise, or when a
# veltis21 package is already installed here.
set -euo pipefail
build=$1
if [ "${VELTIS_TEST_PACKAGE:-0}" != 1 ]; then
  echo "the package is installed for real only with VELTIS_TEST_PACKAGE=1: skipped"
  exit 77
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "installing a package needs root: skipped"
  exit 77
fi
if dpkg-query -W -f='${Status}' veltis21 2>/dev/null | grep -q 'install ok installed'; then
  echo "a veltis21 package is already installed on this machine: skipped"
  exit 77
fi
cd "$build"
rm -rf package package-again
# Under a umask that leaves files group-writable, as some users' is; and again a second
# later under the usual one: the package's modes and dates are its own, not the builder's.
(umask 002 && cpack -G DEB >/dev/null)
deb=$(ls package/veltis21_*.deb)
sleep 1.1
(umask 022 && cpack -G DEB -B "$PWD/package-again" >/dev/null)
if ! cmp -s "$deb" package-again/"$(basename "$deb")"; then
  echo "two packages of one commit differ"
  exit 1
fi
rm -rf package-again
writable=$(dpkg-deb -c "$deb" | awk 'substr($1, 6, 1) == "w" || substr($1, 9, 1) == "w"')
if [ -n "$writable" ]; then
  echo "group- or world-writable in the package: $writable"
  exit 1
fi
# The override is the package's, not an install's.
dpkg-deb -c "$deb" | grep -q ' ./usr/share/lintian/overrides/veltis21$' || { echo "no lintian override in $deb"; exit 1; }
# Only the documented override may remain: lintian prints nothing else.
report=$(lintian --allow-root "$deb" 2>&1 || true)
if [ -n "$report" ]; then
  echo "lintian: $report"
  exit 1
fi
dpkg -i "$deb" >/dev/null
trap 'dpkg -r veltis21 >/dev/null 2>&1 || true' EXIT

share=/usr/share/veltis21
out=$(/usr/bin/veltis21 "$share/veltis21.quo" "$share/veltis21.idx" -N)
grep -q '^ quote # [0-9]' <<<"$out" || { echo "no number line in: $out"; exit 1; }
grep -q 'VELTIS QUOTES, 2.1 by Orbanwick$' <<<"$out" || { echo "no credit line in: $out"; exit 1; }
/usr/bin/veltis21-lib check "$share/veltis21.quo" "$share/veltis21.idx" >/dev/null
for f in /usr/share/man/man1/veltis21.1.gz /usr/share/man/man1/veltis21-lib.1.gz /usr/share/doc/veltis21/library-format.md \
         /usr/share/doc/veltis21/copyright /usr/share/doc/veltis21/changelog.gz /usr/share/doc/veltis21/README; do
  [ -f "$f" ] || { echo "missing $f"; exit 1; }
done
# Every path that the installed README and the shell snippets name is installed.
for f in /usr/share/doc/veltis21/README "$share"/shell/veltis21.{bash,zsh,fish}; do
  [ -f "$f" ] || { echo "missing $f"; exit 1; }
  for path in $(grep -o '/usr/[A-Za-z0-9_./-]*' "$f" | grep -v games/fortunes | sed 's/\.$//'); do
    [ -e "$path" ] || { echo "$f names $path, which is not installed"; exit 1; }
  done
done
# The bash snippet, sourced by the guarded line of the README from an interactive shell
# on a terminal, shows a quotation.
line="[ -r $share/shell/veltis21.bash ] && . $share/shell/veltis21.bash"
shown=$(TERM=dumb script -qec "bash --norc --noprofile -i -c '$line'" /dev/null 2>/dev/null)
grep -q 'VELTIS QUOTES, 2.1 by Orbanwick' <<<"$shown" || { echo "the bash snippet showed: $shown"; exit 1; }

dpkg -r veltis21 >/dev/null
trap - EXIT
for f in /usr/bin/veltis21 /usr/bin/veltis21-lib "$share/veltis21.quo"; do
  [ ! -e "$f" ] || { echo "$f is left after removal"; exit 1; }
done
# Once the package is gone, the guarded line starts a shell without a word.
after=$(TERM=dumb script -qec "bash --norc --noprofile -i -c '$line'" /dev/null 2>&1) || true
[ -z "$after" ] || { echo "after removal, the start-up line said: $after"; exit 1; }
echo "installed, ran and removed $(basename "$deb")"
