# shellcheck shell=bash
# kav for bash and zsh. Add to ~/.bashrc or ~/.zshrc:
#
#   source /path/to/share/kav/kav.sh
#
# and then `kav WORD...` goes to a directory below the current one whose
# name contains WORD, asking which one when there are several. The search is
# kav_choose's; this file only finds it and changes directory, which a child
# process cannot do for the shell. Defines the function kav and the
# variable _kav_home, nothing else.

# Where this file really lies, links followed (a dotfile manager's link, say),
# so that kav_choose is found beside it in an install tree or a checkout.
if [ -n "${ZSH_VERSION-}" ]; then
  eval '_kav_home=${${(%):-%x}:A}'
else
  _kav_home=${BASH_SOURCE[0]}
  case $_kav_home in
    /*) ;;
    *) _kav_home=$PWD/$_kav_home ;;
  esac
  while [ -L "$_kav_home" ]; do
    _kav_link=$(command readlink -- "$_kav_home")
    case $_kav_link in
      /*) _kav_home=$_kav_link ;;
      *) _kav_home=${_kav_home%/*}/$_kav_link ;;
    esac
  done
  unset _kav_link
fi
_kav_home=${_kav_home%/*}

kav() {
  if [ -n "${ZSH_VERSION-}" ]; then
    emulate -L zsh
  fi
  local _kav_choose _kav_target _kav_status
  # $KAV_CHOOSE, else on PATH, else in the install tree or the checkout
  # this file belongs to.
  _kav_choose=${KAV_CHOOSE-}
  if [ -z "$_kav_choose" ]; then
    _kav_choose=$(command -v kav_choose 2>/dev/null)
    case $_kav_choose in
      /*) ;;
      *) _kav_choose= ;;  # an alias or a function of that name is not it
    esac
  fi
  if [ -z "$_kav_choose" ]; then
    for _kav_choose in "$_kav_home/../../bin/kav_choose" "$_kav_home/../build/kav_choose" ""; do
      [ -n "$_kav_choose" ] && [ -f "$_kav_choose" ] && [ -x "$_kav_choose" ] && break
    done
  fi
  if [ -z "$_kav_choose" ]; then
    printf '%s\n' 'kav: cannot find kav_choose: put it on PATH or set KAV_CHOOSE to its path' >&2
    return 127
  fi
  case ${1-} in
    -h | --help | --version)
      command "$_kav_choose" "$1"
      return
      ;;
  esac
  # The picker's pages go to descriptor 3, our standard output; what
  # kav_choose prints on its own standard output is the directory to go to,
  # relative to here.
  { _kav_target=$(command "$_kav_choose" "$@"); } 3>&1
  _kav_status=$?
  [ "$_kav_status" -eq 0 ] || return "$_kav_status"
  [ -n "$_kav_target" ] || return 0
  # "./" keeps CDPATH out and a name such as "-" from meaning anything.
  builtin cd -- "./$_kav_target" || return
}
