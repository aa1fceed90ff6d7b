#!/bin/bash
# build_commit.cmake in a scratch repository: the commit of HEAD, "modified" once a tracked
# file changes, nothing outside a checkout; and the header is left alone when nothing changed.
set -eu
cmake=$1 script=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
header() { "$cmake" -DSOURCE_DIR="$1" -DOUTPUT="$scratch/out.hpp" -P "$script" && cat "$scratch/out.hpp"; }

mkdir "$scratch/plain"
out=$(header "$scratch/plain")
[[ $out == *'MODARITH_COMMIT ""'* && $out == *'MODARITH_MODIFIED 0'* ]] || fail "outside git: $out"

repo=$scratch/repo
git init -q "$repo"
echo one > "$repo/file"
git -C "$repo" add file
git -C "$repo" -c user.name=t -c user.email=t@t.invalid commit -qm one
git -C "$repo" tag v9  # a tag must not replace the commit
head=$(git -C "$repo" rev-parse HEAD)
out=$(header "$repo")
[[ $out == *"MODARITH_COMMIT \"${head:0:12}\""* && $out == *'MODARITH_MODIFIED 0'* ]] ||
  fail "clean: $out"
touch -d '2000-01-01' "$scratch/out.hpp"
header "$repo" > /dev/null
[[ $(stat -c %Y "$scratch/out.hpp") == $(date -d '2000-01-01' +%s) ]] || fail "rewritten unchanged"

echo two > "$repo/file"
out=$(header "$repo")
[[ $out == *"MODARITH_COMMIT \"${head:0:12}\""* && $out == *'MODARITH_MODIFIED 1'* ]] ||
  fail "modified: $out"
echo ok
