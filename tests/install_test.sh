#!/usr/bin/env bash
# Installs the build into a fresh prefix and runs every installed program from another folder.
set -euo pipefail
build=$1
shift
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
test -f "$prefix/share/man/man1/modarith.1"
cd /
for name in "$@"; do
  program="$prefix/bin/$name"
  test -x "$program"
  out=$("$program" </dev/null)
  test -n "$out"
  echo "$name: installed and ran"
done
test "$(ls "$prefix/bin" | wc -l)" -eq $#
