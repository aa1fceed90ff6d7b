#!/usr/bin/env bash
# Installs the build into a fresh prefix and runs every installed program from another folder;
# each program's manual page opens on its own.
set -euo pipefail
build=$1
shift
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
man1="$prefix/share/man/man1"
test -f "$man1/modarith.1"
cd /
for name in "$@"; do
  program="$prefix/bin/$name"
  test -x "$program"
  out=$("$program" </dev/null)
  test -n "$out"
  # A page, not a ".so" request that "man -l" cannot follow outside man's own hierarchy.
  page="$man1/$name.1"
  test -f "$page"
  head -c 3 "$page" | grep -qv '^\.so' || { echo "$page: a .so request"; exit 1; }
  if command -v man >/dev/null; then
    man -l "$page" 2>&1 | grep -q . || { echo "man -l $page shows nothing"; exit 1; }
  fi
  echo "$name: installed, ran, its page opens"
done
# Nothing else in bin but the explorer: no test program, no probe.
for file in "$prefix/bin"/*; do
  name=$(basename "$file")
  [ "$name" = modarith ] || printf '%s\n' "$@" | grep -qx "$name" ||
    { echo "unexpected $file installed"; exit 1; }
done
