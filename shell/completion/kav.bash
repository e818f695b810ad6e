# shellcheck shell=bash
# Completion for kav in bash: `kav WORD<Tab>` offers the names of the
# directories that `kav WORD` would list (with earlier words typed, those of
# `kav EARLIER... WORD`), shallowest first, as kav_choose finds them within
# the options typed before the words; `kav -<Tab>` offers the options too. Installed as bash-completion's
# completions/kav, and loaded by kav.sh too, whose _kav_finder it uses to
# find kav_choose. Defines the functions _kav_complete, _kav_read_line and
# _kav_quote, nothing else.
#
# Readline puts a completion on the line as it is given, so each name is
# quoted here, for the place it goes to: a candidate usually lies deeper
# than the current directory, where readline's own quoting of file names
# does not look. Readline replaces only the end of the word, from an
# opening quote or from the last of COMP_WORDBREAKS (`=`, `:`), and bash
# hands that end over as $2: so for `kav year=20<Tab>` the line keeps
# `year=` and gets the rest of `year=2024`, and for `kav 'my pro<Tab>` the
# name replaces the quote too (readline's rule for a completion that begins
# with the same quote), and goes on the line as 'my project'.
#
# Every command is `\builtin` or `\command` and every expansion quoted, so
# that aliases, IFS, set -e and set -u in the user's shell change nothing.

# _kav_read_line LINE: LINE (the command up to the cursor) read as the shell
# reads its words, with nothing expanded: the words before the last in the
# array _kav_words, the last one's value in _kav_word, as typed in
# _kav_typed, and the quote it is open in (', ", $' or nothing) in
# _kav_open. The caller makes them local.
_kav_read_line() {
  \builtin local line="$1" at=0 char=""
  _kav_words=() _kav_word='' _kav_typed='' _kav_open=''
  while ((at < ${#line})); do
    char=${line:at:1}
    at=$((at + 1))
    case $_kav_open in
      "'")
        if [[ $char == "'" ]]; then _kav_open=; else _kav_word+=$char; fi
        ;;
      '"')
        if [[ $char == '"' ]]; then
          _kav_open=
        elif [[ $char == "\\" && ${line:at:1} == [\$\`\"\\] ]]; then
          char+=${line:at:1}
          _kav_word+=${line:at:1}
          at=$((at + 1))
        else
          _kav_word+=$char
        fi
        ;;
      "\$'")
        if [[ $char == "'" ]]; then
          _kav_open=
        elif [[ $char == "\\" && ${line:at:1} == [\'\\] ]]; then
          char+=${line:at:1}
          _kav_word+=${line:at:1}
          at=$((at + 1))
        else
          _kav_word+=$char
        fi
        ;;
      *)
        case $char in
          ' ' | $'\t')
            if [[ -n $_kav_typed ]]; then _kav_words+=("$_kav_word"); fi
            _kav_word='' _kav_typed=''
            continue
            ;;
          "'" | '"') _kav_open=$char ;;
          '$')
            if [[ ${line:at:1} == "'" ]]; then
              char+="'"
              at=$((at + 1))
              _kav_open="\$'"
            else
              _kav_word+=$char
            fi
            ;;
          "\\")
            char+=${line:at:1}
            _kav_word+=${line:at:1}
            at=$((at + 1))
            ;;
          *) _kav_word+=$char ;;
        esac
        ;;
    esac
    _kav_typed+=$char
  done
}

# _kav_quote OPEN TEXT: TEXT written so that the shell reads it back
# exactly, in REPLY, for a word left open in the quote OPEN (', ", $' or
# nothing); the result then begins and ends with that quote. Only quotes
# and no backslash escapes, so that any prefix that readline takes of
# several of them (their common part) is still read as written.
_kav_quote() {
  \builtin local text="$2" q="'"
  case $1 in
    '"')
      # Out of the double quotes for what they would expand, "!" too.
      text=${text//\"/\"$q\"$q\"}
      text=${text//\$/\"$q\$$q\"}
      text=${text//\`/\"$q\`$q\"}
      text=${text//\\/\"$q\\$q\"}
      REPLY="\"${text//!/\"$q!$q\"}\""
      ;;
    *)
      if [[ -z $1 && -n $text && $text != *[!-[:alnum:]_./,+@%=:]* ]]; then
        REPLY=$text
      else
        REPLY="$q${text//$q/$q\\$q$q}$q"
        # Inside $'...' a backslash would escape: an empty one, then ours.
        if [[ $1 == "\$'" ]]; then REPLY="''$REPLY"; fi
      fi
      ;;
  esac
}

_kav_complete() {
  \builtin local _kav_word _kav_typed _kav_open finder name prefix before word open how REPLY
  \builtin local -a _kav_words options earlier names
  \builtin local first=1 at=0
  _kav_read_line "${COMP_LINE:0:COMP_POINT}"
  # _kav_words[0] is kav itself. Options come first ("-d N", "--depth N"
  # and "--skip NAME" take the word after them); the first word that is
  # none, or a "--", ends them.
  earlier=("${_kav_words[@]:1}") names=()
  while ((at < ${#earlier[@]})); do
    case ${earlier[at]} in
      --) \builtin break ;;
      -d | --depth | --skip) at=$((at + 2)) ;;
      -?*) at=$((at + 1)) ;;
      *) \builtin break ;;
    esac
  done
  # The word is an option's value: nothing to offer.
  ((at <= ${#earlier[@]})) || \builtin return 0
  options=("${earlier[@]:0:at}") earlier=("${earlier[@]:at}")
  if ((${#earlier[@]} > 0)); then
    first=0
    if [[ ${earlier[0]} == -- ]]; then earlier=("${earlier[@]:1}"); fi
  fi
  word=$_kav_word open=$_kav_open
  # What stays on the line of the word: the part before the opening quote
  # or the word break that readline replaces from.
  before=
  if ((${#2} < ${#_kav_typed})); then before=${_kav_typed:0:${#_kav_typed}-${#2}}; fi
  case $open in
    "'" | '"') before=${before%"$open"} ;;
    "\$'") before=${before%"\$'"} ;;
  esac
  _kav_read_line "kav $before"
  prefix=$_kav_word
  COMPREPLY=()
  # kav.sh knows where kav_choose is; loaded on its own, this file looks on PATH.
  if \builtin declare -F _kav_finder >/dev/null; then
    _kav_finder
    finder=$REPLY
  else
    finder=$(\builtin type -P kav_choose) || finder=
  fi
  [[ -n $finder ]] || \builtin return 0
  if ((first)) && [[ $word == -* ]]; then
    # The options that can stand here, as kav_choose names them.
    \builtin mapfile -t names < <(\command "$finder" --complete 100 "${options[@]}" "$word" 2>/dev/null)
    for name in "${names[@]}"; do
      if [[ $name == "$prefix"* ]]; then
        _kav_quote "$open" "${name:${#prefix}}"
        COMPREPLY+=("$REPLY")
      fi
    done
  fi
  # At most as many names as readline shows without asking first, within
  # the options typed.
  \builtin mapfile -t names < <(\command "$finder" --complete 100 "${options[@]}" -- "${earlier[@]}" "$word" 2>/dev/null)
  for name in "${names[@]}"; do
    # Only a name that begins with what stays can go on the line.
    [[ $name == "$prefix"* ]] || \builtin continue
    if ((first)) && [[ -z $prefix && $name == -* ]]; then
      # A name that would read as an option goes after a "--". In a
      # quote both words are quoted, and the last one closes it; outside
      # one the name is quoted all the same, so that the common start of
      # several such never stops at the "-- ".
      _kav_quote "$open" --
      before=$REPLY
      how=${open#\$}
      _kav_quote "${how:-\'}" "$name"
      COMPREPLY+=("$before $REPLY")
    else
      _kav_quote "$open" "${name:${#prefix}}"
      COMPREPLY+=("$REPLY")
    fi
  done
  # Several, not all going on from the word: an empty one among them
  # keeps readline from putting their common start in place of the word.
  if ((${#COMPREPLY[@]} > 1)); then
    for name in "${names[@]}"; do
      if [[ $name != "$word"* ]]; then
        COMPREPLY+=('')
        \builtin break
      fi
    done
  fi
  \builtin compopt -o nosort 2>/dev/null || :
}

\builtin complete -F _kav_complete kav
