# The last step of `cmake --install`: the line that loads kav into each
# shell, written out for this prefix and quoted as that shell reads it, so
# that it can be pasted as it stands. Each tests that the file is still
# there before it sources it, so that after an uninstall a new shell starts
# without an error. Then, for a prefix whose bin folder is not on PATH, how
# man finds the pages. Packages (DESTDIR) need no word: their paths are
# known. kav_datadir and kav_mandir come from the install's first lines.
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  return()
endif()

# A word as the POSIX shells and fish read it back: bare when it holds
# nothing they would take for syntax, else in single quotes, a quote
# inside as '\'' (which fish reads so too).
function(kav_posix_word text out)
  if(text MATCHES "^[-A-Za-z0-9_./+,:=@]+$")
    set(${out} "${text}" PARENT_SCOPE)
  else()
    string(REPLACE "'" "'\\''" text "${text}")
    set(${out} "'${text}'" PARENT_SCOPE)
  endif()
endfunction()

# PowerShell: a quote is doubled in single quotes, the typographic ones
# too, since PowerShell takes them for quotes.
function(kav_pwsh_word text out)
  if(text MATCHES "^[-A-Za-z0-9_./:]+$")
    set(${out} "${text}" PARENT_SCOPE)
  else()
    foreach(quote "'" "‘" "’" "‚" "‛")
      string(REPLACE "${quote}" "${quote}${quote}" text "${text}")
    endforeach()
    set(${out} "'${text}'" PARENT_SCOPE)
  endif()
endfunction()

# nushell: a bare path would be run as a command, so always a string;
# single quotes take everything but a single quote.
function(kav_nu_word text out)
  if(NOT text MATCHES "'")
    set(${out} "'${text}'" PARENT_SCOPE)
  else()
    string(REPLACE "\\" "\\\\" text "${text}")
    string(REPLACE "\"" "\\\"" text "${text}")
    set(${out} "\"${text}\"" PARENT_SCOPE)
  endif()
endfunction()

if(IS_ABSOLUTE "${kav_datadir}")
  set(kav_share "${kav_datadir}/kav")
else()
  set(kav_share "${CMAKE_INSTALL_PREFIX}/${kav_datadir}/kav")
endif()

kav_posix_word("${kav_share}/kav.sh" kav_sh)
kav_posix_word("${kav_share}/kav.fish" kav_fish)
# Strings, not lists: the lines hold semicolons.
string(CONCAT kav_lines
  "   bash, in ~/.bashrc:\n     [ -f ${kav_sh} ] && source ${kav_sh}\n"
  "   zsh, in ~/.zshrc:\n     [ -f ${kav_sh} ] && source ${kav_sh}\n"
  "   fish, in ~/.config/fish/config.fish:\n     test -f ${kav_fish}; and source ${kav_fish}\n")
if(EXISTS "${kav_share}/kav.ps1")
  kav_pwsh_word("${kav_share}/kav.ps1" kav_ps1)
  if(kav_ps1 MATCHES "^'")
    set(kav_test "Test-Path -LiteralPath ${kav_ps1}")
  else()
    set(kav_test "Test-Path ${kav_ps1}")
  endif()
  string(APPEND kav_lines "   PowerShell, in $PROFILE:\n     if (${kav_test}) { . ${kav_ps1} }\n")
endif()
if(EXISTS "${kav_share}/kav.nu")
  kav_nu_word("${kav_share}/kav.nu" kav_nu)
  # nushell sources a file while it parses, so the test is one it can make
  # then, and null sources nothing.
  string(APPEND kav_lines
    "   nushell, in $nu.config-path:\n     source (if (${kav_nu} | path exists) { ${kav_nu} } else { null })\n")
endif()
string(REGEX REPLACE "\n$" "" kav_lines "${kav_lines}")
message(STATUS "To have the kav command, add its line to your shell's start-up file:\n${kav_lines}")

set(kav_bin "${CMAKE_INSTALL_PREFIX}/bin")
string(REPLACE ":" ";" kav_path "$ENV{PATH}")
list(FIND kav_path "${kav_bin}" kav_at)
list(FIND kav_path "${kav_bin}/" kav_slash_at)
if(kav_at GREATER -1 OR kav_slash_at GREATER -1)
  return()
endif()
kav_posix_word("${CMAKE_INSTALL_PREFIX}/${kav_mandir}:" kav_man)
message(STATUS "${kav_bin} is not on PATH, so `man kav` will not find the pages there; "
  "add to your shell's start-up file: export MANPATH=${kav_man}")
