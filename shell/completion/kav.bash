# shellcheck shell=bash
# Completion for kav in bash: `kav WORD<Tab>` offers the names of the
# directories that `kav WORD` would list (with earlier words typed, those of
# `kav EARLIER... WORD`), shallowest first, as kav_choose finds them;
# `kav -<Tab>` offers the options. Installed as bash-completion's
# completions/kav, and loaded by kav.sh too, whose _kav_finder it uses to
# find kav_choose. Defines the functions _kav_complete and _kav_unquote,
# nothing else.

# _kav_unquote WORD: WORD as the shell reads it back, quotes and backslashes
# taken off, with nothing expanded; the result in REPLY.
_kav_unquote() {
  local word=$1 at=0 char quote=""
  REPLY=""
  while [ "$at" -lt "${#word}" ]; do
    char=${word:at:1}
    at=$((at + 1))
    if [ "$quote" = "'" ]; then
      if [ "$char" = "'" ]; then quote=""; else REPLY+=$char; fi
    elif [ "$quote" = '"' ]; then
      if [ "$char" = '"' ]; then
        quote=""
      elif [ "$char" = "\\" ] && [[ ${word:at:1} == [\$\`\"\\] ]]; then
        REPLY+=${word:at:1}
        at=$((at + 1))
      else
        REPLY+=$char
      fi
    elif [ "$char" = "'" ] || [ "$char" = '"' ]; then
      quote=$char
    elif [ "$char" = "\\" ]; then
      REPLY+=${word:at:1}
      at=$((at + 1))
    else
      REPLY+=$char
    fi
  done
}

_kav_complete() {
  local current=$2 finder word REPLY
  local -a earlier=() names=()
  local at=1 options=1
  while [ "$at" -lt "$COMP_CWORD" ]; do
    word=${COMP_WORDS[at]}
    at=$((at + 1))
    if [ "$options" = 1 ] && [ "$word" = -- ]; then
      options=0
      continue
    fi
    options=0
    _kav_unquote "$word"
    earlier+=("$REPLY")
  done
  if [ "$options" = 1 ] && [ "${current:0:1}" = - ]; then
    mapfile -t COMPREPLY < <(compgen -W '-h --help --version --' -- "$current")
    return
  fi
  # kav.sh knows where kav_choose is; loaded on its own, this file looks on PATH.
  if declare -F _kav_finder >/dev/null; then
    _kav_finder
    finder=$REPLY
  else
    finder=$(type -P kav_choose)
  fi
  [ -n "$finder" ] || return
  # At most as many names as readline shows without asking first.
  mapfile -t names < <(command "$finder" --complete 100 -- "${earlier[@]}" "$current" 2>/dev/null)
  # Readline quotes each name as a file name when it puts it on the line.
  compopt -o filenames -o nosort 2>/dev/null
  COMPREPLY=("${names[@]}")
}

complete -F _kav_complete kav
