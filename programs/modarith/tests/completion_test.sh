#!/bin/bash
# The bash completion, against the program of this build: commands, then each command's
# options, nothing for the numbers.
set -u
completion=$1 program_dir=$2
PATH=$program_dir:$PATH
source "$completion"
failed=0
# expect "words typed, the last being completed" "completions offered"
expect() {
  local -a words
  read -ra words <<<"$1"
  [[ $1 == *" " ]] && words+=("")
  COMP_WORDS=("${words[@]}")
  COMP_CWORD=$((${#words[@]} - 1))
  COMPREPLY=()
  _modarith
  if [[ "${COMPREPLY[*]}" != "$2" ]]; then
    echo "FAIL: « $1 » gave « ${COMPREPLY[*]} », not « $2 »"
    failed=1
  fi
}
expect "modarith fa" "factor"
expect "modarith s" "structure scan stats sqrt"
expect "modarith " "factor order structure orders primroot dlog jacobi scan stats combine inverse crt sqrt root isprime"
expect "modarith --v" "--version"
expect "modarith dlog --s" "--seed"
expect "modarith primroot --c" "--construct"
expect "modarith scan --r" "--records"
expect "modarith stats -j 4 --c" "--csv"
expect "modarith s" "structure scan stats sqrt"
expect "modarith " "factor order structure orders primroot dlog jacobi scan stats combine inverse crt sqrt root isprime"
expect "modarith order 3 " ""
[[ $(complete -p modarith) == *"-F _modarith"* ]] || { echo "FAIL: not registered"; failed=1; }
exit $failed
