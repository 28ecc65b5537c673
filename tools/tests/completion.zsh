#!/usr/bin/env zsh
# Drives the generated zsh completion in an interactive zsh on a
# pseudo-terminal: each line is typed with a Tab bound to list-choices, and
# the listing that zsh draws is searched.
#   completion.zsh DIR_OF_COMPLETIONS WORKDIR
setopt extendedglob
zmodload zsh/zpty || { print "no zsh/zpty module"; exit 77 }
completions=${1:A}
work=$2
rm -rf $work && mkdir -p $work && cd $work || exit 1
touch notes.wvt notes.wvt.titles plan.outline

# What zsh lists for the words of $1, escapes taken out.
listing() {
  zpty -b shell zsh -f -i
  zpty -w shell "PS1='> '; fpath=($completions \$fpath); autoload -Uz compinit; compinit -u -D"
  zpty -w shell "bindkey '^I' list-choices; LISTMAX=1000"
  zpty -w shell "$1"$'\t'
  zpty -w shell $'\C-u'"print -- END-OF-LISTING"
  local out= more
  while zpty -r -t shell more || sleep 0.1; do
    out+=$more
    [[ $out == *$'\n'END-OF-LISTING* ]] && break
    (( SECONDS > 30 )) && break
  done
  zpty -d shell
  print -r -- ${out//$'\e'\[[0-9;?]#[A-Za-z]/}
}

failed=0
# expect LINE WORD...: each WORD listed; "-WORD": WORD not listed.
expect() {
  local line=$1 word got
  shift
  got=$(listing $line)
  got=${got#*$line}
  for word in $@; do
    if [[ $word == -[^-]* ]]; then
      [[ $got == *${word#-}* ]] && { print "'$line': ${word#-} listed"; failed=1 }
    else
      [[ $got == *$word* ]] || { print "'$line': $word not listed"; failed=1 }
    fi
  done
}

expect 'wvtree s' show stats -check -dump
expect 'wvtree show ' notes.wvt plan.outline
expect 'wvtree show notes.wvt --ti' --titles
expect 'wvtree show notes.wvt --titles ' notes.wvt.titles
expect 'wvtree dump notes.wvt --' --json --help -ids
expect 'wvtree show notes.wvt --per-row ' -plan.outline
(( failed == 0 )) && print "zsh completion: every case lists as expected"
exit $failed
