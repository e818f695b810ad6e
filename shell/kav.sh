# shellcheck shell=bash
# kav for bash and zsh. Add to ~/.bashrc or ~/.zshrc:
#
#   source /path/to/share/kav/kav.sh
#
# and then `kav NAME` goes to a directory below the current one whose name
# contains NAME, asking which one when there are several. Defines the
# function kav and the variable _kav_choose, nothing else.

# Where this file lies, so that the helper beside it is found from anywhere.
if [ -n "${ZSH_VERSION-}" ]; then
  eval '_kav_choose=${(%):-%x}'
else
  _kav_choose=${BASH_SOURCE[0]}
fi
case $_kav_choose in
  /*) ;;
  *) _kav_choose=$PWD/$_kav_choose ;;
esac
_kav_choose=${_kav_choose%/*}/kav_choose.sh

kav() {
  if [ -n "${ZSH_VERSION-}" ]; then
    emulate -L zsh
  fi
  local _kav_target _kav_status
  # The helper finds the candidates and runs the picker, whose dialogue it
  # sends to descriptor 3, our standard output; what it prints on its own
  # standard output is the directory to go to, relative to here.
  { _kav_target=$(command sh -- "$_kav_choose" "$@"); } 3>&1
  _kav_status=$?
  [ "$_kav_status" -eq 0 ] || return "$_kav_status"
  [ -n "$_kav_target" ] || return 0
  # "./" keeps CDPATH out and a name such as "-" from meaning anything.
  builtin cd -- "./$_kav_target" || return
}
