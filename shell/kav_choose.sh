#!/bin/sh
# kav_choose.sh [--] [NAME]
#
# The part of the kav command that does not need the user's shell: find the
# directories below the current one whose own name contains NAME (any case,
# as plain text), let kav_picker ask when there are several, and write the
# chosen path, relative to the current directory, on standard output with no
# line end. The picker's dialogue goes to file descriptor 3, which the kav
# function points at its own standard output. The function then changes
# directory; a child process cannot.
#
# Exit status: 0 with a path (or with nothing after the usage was shown),
# 1 when nothing was chosen, 2 for a usage error, 127 when kav_picker cannot
# be found. Run as a program, never sourced, so no alias, function or option
# of the user's shell can reach it.

usage() {
  # shellcheck disable=SC2016 # the dollar sign is text here
  printf '%s\n' \
    'usage: kav [NAME]' \
    '' \
    'Go to a directory below this one whose name contains NAME, in any case.' \
    'Without NAME every directory below is a candidate. One candidate is' \
    'entered at once; several are shown ten at a time: type the digit of' \
    'one and Enter to go there, Enter alone for the next page, q to stay.' \
    'Hidden directories and symbolic links are passed over.' \
    '' \
    'kav_picker is found as $KAV_PICKER, on PATH, or beside this script.'
}

fail() {
  printf 'kav: %s\n' "$1" >&2
  exit "${2:-1}"
}

case ${1-} in
  -h|--help) usage >&3; exit 0 ;;
  --) shift ;;
  -?*) usage >&2; fail "unknown option: $1" 2 ;;
esac
if [ "$#" -gt 1 ]; then
  usage >&2
  fail 'give at most one NAME' 2
fi
name=${1-}

find_picker() {
  if [ -n "${KAV_PICKER-}" ]; then
    picker=$KAV_PICKER
  elif picker=$(command -v kav_picker 2>/dev/null) && [ -n "$picker" ]; then
    :
  else
    here=$(dirname -- "$0")
    for picker in "$here/../build/kav_picker" "$here/../../bin/kav_picker" ""; do
      [ -n "$picker" ] && [ -f "$picker" ] && [ -x "$picker" ] && break
    done
  fi
  if [ -z "$picker" ] || [ ! -f "$picker" ] || [ ! -x "$picker" ]; then
    fail 'cannot find kav_picker: put it on PATH or set KAV_PICKER to its path' 127
  fi
  # The picker runs in another directory, so a relative path must not stay relative.
  case $picker in
    /*) ;;
    *) picker=$PWD/$picker ;;
  esac
}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/kav.XXXXXXXX") || fail 'cannot make a temporary directory'
trap 'rm -rf -- "$scratch"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# NAME is plain text: escape what find's patterns would give a meaning.
pattern=$(printf '%s.' "$name" | sed 's/[][*?\\]/\\&/g')
pattern=${pattern%.}
newline='
'

# One line per candidate, "depth/path", so that sorting puts the shallowest
# first and then orders by bytes. A path that holds a line feed cannot stand
# in the list file; it is counted as a line "0/", a depth no candidate has.
command find . -mindepth 1 \
    \( -name '.*' -o -samefile "$scratch" \) -prune \
    -o -type d -iname "*$pattern*" \
    \( -path "*$newline*" -printf '0/\n' -o -printf '%d/%P\n' \) 2>/dev/null |
  LC_ALL=C command sort -t / -k1,1n -k2 |
  LC_ALL=C command awk -v list="$scratch/kav_dirs_found.txt" '
    /^0\// { left_out++; next }
    { sub(/^[0-9]*\//, ""); print > list; count++; if (count == 1) first = $0 }
    END {
      printf "%d %d\n", count, left_out
      if (count == 1) printf "%s", first
    }' >"$scratch/found"

read -r count left_out <"$scratch/found"
if [ "$left_out" -gt 0 ]; then
  if [ "$left_out" -eq 1 ]; then
    printf 'kav: left out 1 directory with a line feed in its path\n' >&2
  else
    printf 'kav: left out %d directories with a line feed in their paths\n' "$left_out" >&2
  fi
fi

case $count in
  0)
    if [ -n "$name" ]; then
      fail "no directory below here has '$name' in its name"
    fi
    fail 'no directory below here'
    ;;
  1)
    # The one candidate stands on the second line of the summary.
    sed '1d' "$scratch/found"
    exit 0
    ;;
esac

find_picker
status=0
(cd -- "$scratch" && exec "$picker") >&3 || status=$?
case $status in
  0) ;;
  1) exit 1 ;;
  *) fail "kav_picker failed with status $status" ;;
esac

# The selection is the picked line between two double quotes.
selection=$(cat -- "$scratch/kav_dir_selected.txt" && printf .) || fail 'kav_picker left no selection'
selection=${selection%.}
case $selection in
  \"*\") ;;
  *) fail 'kav_picker left no selection' ;;
esac
selection=${selection#\"}
printf '%s' "${selection%\"}"
