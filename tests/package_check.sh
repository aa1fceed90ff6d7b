#!/usr/bin/env bash
# Builds the Debian package from a build folder and checks what it holds.
set -euo pipefail
build=$1
shift
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/modarith_*.deb)
contents=$(dpkg-deb -c "$deb")
grep -q "./usr/share/man/man1/modarith.1\$" <<<"$contents" || { echo "missing modarith.1"; exit 1; }
grep -q "./usr/share/bash-completion/completions/modarith\$" <<<"$contents" ||
  { echo "missing the bash completion"; exit 1; }
for name in "$@"; do
  grep -q "./usr/bin/$name\$" <<<"$contents" || { echo "missing $name in $deb"; exit 1; }
  # modarith.1 is the page itself; every other program's page is a link to it.
  [ "$name" = modarith ] && continue
  grep -q "./usr/share/man/man1/$name.1 -> modarith.1\$" <<<"$contents" ||
    { echo "missing man page link $name"; exit 1; }
done
depends=$(dpkg-deb -f "$deb" Depends)
grep -q libc6 <<<"$depends" || { echo "no libc6 dependency: $depends"; exit 1; }
echo "$(basename "$deb"): $# programs, depends on $depends"
