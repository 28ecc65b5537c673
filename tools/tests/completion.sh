#!/usr/bin/env bash
# Drives the generated bash completion as bash does: the words and the
# cursor's word set, _wvtree called, COMPREPLY read.
#   completion.sh SCRIPT WORKDIR
# Exit status 77 (skipped) where bash-completion is not installed.
set -u
script=$1
work=$2
helpers=/usr/share/bash-completion/bash_completion
[ -r "$helpers" ] || { echo "bash-completion is not installed"; exit 77; }
# shellcheck source=/dev/null
source "$helpers"
# shellcheck source=/dev/null
source "$script"

rm -rf "$work" && mkdir -p "$work/sub" && cd "$work" || exit 1
touch notes.wvt notes.wvt.titles plan.outline

# The completions of the last word of "$@", sorted, on one line.
complete_words() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE="$*"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _wvtree 2>/dev/null # compopt complains outside a real completion
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}

failed=0
expect() {
  local wanted=$1
  shift
  local got
  got=$(complete_words "$@")
  if [ "$got" != "$wanted" ]; then
    echo "'$*': wanted [$wanted], got [$got]"
    failed=1
  fi
}

files="notes.wvt notes.wvt.titles plan.outline sub"
expect "show stats" wvtree s
expect "--help --version" wvtree --
expect "$files" wvtree show ''
expect "notes.wvt notes.wvt.titles" wvtree check n
expect "--titles" wvtree show notes.wvt --ti
expect "$files" wvtree show notes.wvt --titles ''
expect "" wvtree show notes.wvt --per-row ''
expect "" wvtree show notes.wvt --range 0 ''
expect "" wvtree show notes.wvt --range 0 9 ''   # FILE given: nothing more to name
expect "--help --json" wvtree dump --
expect "" wvtree text notes.wvt ''                # NODE is no file
expect "plan.outline" wvtree build p
expect "notes.wvt notes.wvt.titles" wvtree build plan.outline -o n
expect "" wvtree frobnicate ''
[ $failed = 0 ] && echo "bash completion: every case completes as expected"
exit $failed
