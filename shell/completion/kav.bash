# shellcheck shell=bash
# Completion for kav in bash: `kav WORD<Tab>` offers what kav_choose answers
# for the line as typed: the names of the directories that `kav WORD` would
# list, shallowest first, within the options typed before, or the options
# where an option may stand; each as readline is to put it in place of the
# end of the word it replaces ($2), a name that begins with "-" after a
# "--". Nothing offered is nothing: no file names either. Installed as
# bash-completion's completions/kav, and loaded by kav.sh too, whose
# _kav_finder it uses to find kav_choose. Defines the function
# _kav_complete, nothing else.
#
# Every command is `\builtin` or `\command` and every expansion quoted, so
# that aliases, IFS, set -e and set -u in the user's shell change nothing.

_kav_complete() {
  \builtin local finder REPLY
  COMPREPLY=()
  # kav.sh knows where kav_choose is; loaded on its own, this file looks on PATH.
  if \builtin declare -F _kav_finder >/dev/null; then
    _kav_finder
    finder=$REPLY
  else
    finder=$(\builtin type -P kav_choose) || finder=
  fi
  [[ -n $finder ]] || \builtin return 0
  \builtin mapfile -t COMPREPLY < <(\command "$finder" --complete bash "${COMP_LINE:0:COMP_POINT}" "$2" 2>/dev/null)
  \builtin compopt -o nosort 2>/dev/null || :
}

\builtin complete -F _kav_complete kav
