# shellcheck shell=bash source-path=SCRIPTDIR
# kav for bash and zsh. Add to ~/.bashrc or ~/.zshrc:
#
#   source /path/to/share/kav/kav.sh
#
# and then `kav WORD...` goes to a directory below the current one whose
# name contains WORD, asking which one when there are several. kav_choose
# decides everything: this file only finds it, relays what it says and
# changes directory, which a child process cannot do for the shell. In an
# interactive shell it also loads kav's completion. Defines the functions
# kav, _kav_finder and (zsh) _kav_compctl and the variable _kav_home, and
# what the completion file defines, nothing else.

# Every command is `\builtin` or `\command` and every expansion quoted, so
# that aliases (even of local, command or cd), IFS, set -e and set -u in the
# user's shell change nothing here.

# kav is ours from here on: an alias of that name would stand in for it.
if \builtin alias kav >/dev/null 2>&1; then \builtin unalias kav; fi

# Where this file really lies, links followed (a dotfile manager's link, say),
# so that kav_choose is found beside it in an install tree or a checkout.
if [[ -n ${ZSH_VERSION-} ]]; then
  \builtin eval '_kav_home=${${(%):-%x}:A}'
else
  _kav_home=${BASH_SOURCE[0]}
  case $_kav_home in
    /*) ;;
    *) _kav_home=$PWD/$_kav_home ;;
  esac
  while [[ -L $_kav_home ]]; do
    _kav_link=$(\command readlink -- "$_kav_home") || \builtin break
    case $_kav_link in
      /*) _kav_home=$_kav_link ;;
      *) _kav_home=${_kav_home%/*}/$_kav_link ;;
    esac
  done
  \builtin unset _kav_link
fi
_kav_home=${_kav_home%/*}

# _kav_finder: the path of kav_choose in REPLY, or nothing there when there
# is none: $KAV_CHOOSE, else in the install tree or the checkout this file
# belongs to, else on PATH; the same order as kav_choose looks for the
# picker. Returns 0 either way.
_kav_finder() {
  if [[ -n ${ZSH_VERSION-} ]]; then
    \builtin emulate -L zsh
  fi
  REPLY=${KAV_CHOOSE-}
  if [[ -z $REPLY ]]; then
    for REPLY in "$_kav_home/../../bin/kav_choose" "$_kav_home/../build/kav_choose" ""; do
      if [[ -n $REPLY && -f $REPLY && -x $REPLY ]]; then \builtin break; fi
    done
  fi
  if [[ -z $REPLY ]]; then
    REPLY=$(\command -v kav_choose 2>/dev/null) || REPLY=
    case $REPLY in
      /*) ;;
      *) REPLY= ;;  # an alias or a function of that name is not it
    esac
  fi
  \builtin return 0
}

kav() {
  if [[ -n ${ZSH_VERSION-} ]]; then
    \builtin emulate -L zsh
    # Ctrl-C would end the whole command line with status 1: with a trap
    # of its own, kav goes on and returns kav_choose's status, 130 then.
    \builtin setopt localtraps
    \builtin trap ':' INT
  fi
  \builtin local _kav_choose _kav_said _kav_line _kav_status _kav_id _kav_target _kav_why _kav_back REPLY
  \builtin local _kav_oldpwd _kav_had_oldpwd=0
  _kav_finder
  _kav_choose=$REPLY
  if [[ -n ${KAV_CHOOSE-} ]]; then
    # What KAV_CHOOSE names must be a program we can run; say which it is.
    _kav_why=
    if [[ ! -e $KAV_CHOOSE ]]; then
      _kav_why='No such file or directory'
    elif [[ -d $KAV_CHOOSE ]]; then
      _kav_why='Is a directory'
    elif [[ ! -f $KAV_CHOOSE || ! -x $KAV_CHOOSE ]]; then
      _kav_why='Permission denied'
    fi
    if [[ -n $_kav_why ]]; then
      \builtin printf "kav: cannot run KAV_CHOOSE='%s': %s\n" "$KAV_CHOOSE" "$_kav_why" >&2
      \builtin return 127
    fi
  fi
  if [[ -z $_kav_choose ]]; then
    \builtin printf '%s\n' 'kav: cannot find kav_choose: put it on PATH or set KAV_CHOOSE to its path' >&2
    \builtin return 127
  fi
  # The picker's pages go to descriptor 3, our standard output; what
  # kav_choose prints on its own standard output comes a line at a time,
  # each after a sign of what it is for: ">" a line for our standard
  # output (the help), "=" the identity of the directory to go to, "@" its
  # path, relative to here or absolute.
  _kav_status=0
  { _kav_said=$(\command "$_kav_choose" --shell "${ZSH_VERSION:+zsh}${BASH_VERSION:+bash}" "$@"); } 3>&1 ||
    _kav_status=$?
  _kav_id='' _kav_target=''
  while [[ -n $_kav_said ]]; do
    _kav_line=${_kav_said%%$'\n'*}
    _kav_said=${_kav_said#"$_kav_line"}
    _kav_said=${_kav_said#$'\n'}
    case $_kav_line in
      '>'*) \builtin printf '%s\n' "${_kav_line#?}" ;;
      '='*) _kav_id=${_kav_line#?} ;;
      '@'*) _kav_target=${_kav_line#?} ;;
    esac
  done
  if [[ $_kav_status != 0 ]]; then \builtin return "$_kav_status"; fi
  if [[ -z $_kav_target ]]; then \builtin return 0; fi
  # "./" keeps CDPATH out and a name such as "-" from meaning anything.
  case $_kav_target in
    /*) ;;
    *) _kav_target=./$_kav_target ;;
  esac
  _kav_back=$PWD
  if [[ -n ${OLDPWD+set} ]]; then
    _kav_had_oldpwd=1
    _kav_oldpwd=$OLDPWD
  fi
  if [[ -n ${ZSH_VERSION-} ]]; then
    # -q: zsh's chpwd hooks wait until kav_choose has confirmed it.
    \builtin local -a _kav_stack
    \builtin eval '_kav_stack=("${dirstack[@]}")'
    \builtin cd -q -- "$_kav_target" || \builtin return
  else
    \builtin cd -- "$_kav_target" || \builtin return
  fi
  # A link swapped in, or a directory renamed and replaced, since the
  # listing would have taken us elsewhere: then back, with the way back as
  # it was before kav, and say so.
  if [[ -n $_kav_id ]] && ! \command "$_kav_choose" --is-here "$_kav_id"; then
    if [[ -n ${ZSH_VERSION-} ]]; then
      # zsh's `cd -` takes its own record of the way back, which only a cd
      # sets: through there, quietly.
      if ((_kav_had_oldpwd)); then \builtin cd -q -- "$_kav_oldpwd" >/dev/null 2>&1 || :; fi
      \builtin cd -q -- "$_kav_back" >/dev/null 2>&1 || :
      \builtin eval 'dirstack=("${_kav_stack[@]}")'
    else
      \builtin cd -- "$_kav_back" >/dev/null 2>&1 || :
      if ((_kav_had_oldpwd)); then OLDPWD=$_kav_oldpwd; else \builtin unset OLDPWD; fi
    fi
    \builtin return 1
  fi
  if [[ -n ${ZSH_VERSION-} ]]; then
    # The hooks that cd -q held back, as cd would have run them.
    \builtin eval '
      if (( ${+functions[chpwd]} )); then chpwd; fi
      for _kav_line in $chpwd_functions; do "$_kav_line"; done'
  fi
  \builtin return 0
}

# zsh without compinit: its older completion takes the names from here, as
# kav_choose writes them for the line.
if [[ -n ${ZSH_VERSION-} ]]; then
  \builtin eval '_kav_compctl() {
    \builtin emulate -L zsh
    \builtin local REPLY _kav_entry
    \builtin local -a _kav_words
    \builtin integer _kav_at
    \builtin read -r -c -A _kav_words
    \builtin read -r -c -n _kav_at
    reply=()
    _kav_finder
    [[ -n $REPLY ]] || \builtin return 0
    for _kav_entry in "${(@f)$(\command "$REPLY" --complete zsh "${(j: :)_kav_words[1,_kav_at-1]} $1" 2>/dev/null)}"; do
      if [[ -n $_kav_entry ]]; then reply+=("${_kav_entry%%$'"'"'\t'"'"'*}"); fi
    done
  }'
fi

# Completion, where it is typed: from the checkout's shell/completion, or
# from where the install put it for each shell.
case $- in
  *i*)
    if [[ -n ${ZSH_VERSION-} ]]; then
      for _kav_completion in "$_kav_home/completion" "$_kav_home/../zsh/site-functions"; do
        if [[ -f $_kav_completion/_kav ]]; then
          # Found by compinit when it runs later; tied to kav now if it ran.
          # Without compinit, zsh's older completion asks the same function.
          fpath=("$_kav_completion" "${fpath[@]}")
          \builtin autoload -Uz _kav
          if \builtin typeset -f compdef >/dev/null; then
            compdef _kav kav
          elif \builtin zmodload -i zsh/compctl 2>/dev/null; then
            \builtin compctl -Q -K _kav_compctl kav
          fi
          \builtin break
        fi
      done
    elif [[ -n ${BASH_VERSION-} ]]; then
      for _kav_completion in "$_kav_home/completion/kav.bash" "$_kav_home/../bash-completion/completions/kav"; do
        if [[ -f $_kav_completion ]]; then
          # shellcheck source=completion/kav.bash
          \builtin . "$_kav_completion"
          \builtin break
        fi
      done
    fi
    \builtin unset _kav_completion
    ;;
esac
