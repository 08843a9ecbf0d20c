#!/usr/bin/env bash
# cmake --install into a prefix of its own, then the README's uninstall: every file and
# every folder the install made goes, and lintian's override, the package's alone, is
# never installed.
#   install_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/made/by the install"
cmake --install "$build" --prefix "$prefix" > /dev/null
[ -x "$prefix/bin/veltis21" ] || { echo "nothing installed in $prefix"; exit 1; }
if [ -e "$prefix/share/lintian" ]; then
  echo "lintian's override was installed: $(find "$prefix/share/lintian")"
  exit 1
fi
# The README's two lines.
xargs -d '\n' rm -f < "$build/installed_files.txt"
xargs -d '\n' -r rmdir < "$build/install_folders.txt"
if [ -e "$work/made" ]; then
  echo "left after the uninstall: $(find "$work/made")"
  exit 1
fi
