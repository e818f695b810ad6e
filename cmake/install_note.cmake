# The last step of `cmake --install`: the lines that load kav into each
# shell, as the installed kav_choose --startup tells them for this prefix
# (quoted as each shell reads it, and guarded by a test that the file is
# still there). fish, PowerShell and nushell installed here are asked
# whether they load kav by themselves from the prefix's folders, so that
# their users know no line is needed. Then, for a prefix whose bin folder
# is not on PATH, how man finds the pages. Packages (DESTDIR) need no word:
# their paths are known. kav_datadir and kav_mandir come from the install's
# first lines.
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  return()
endif()
cmake_policy(VERSION 3.16)

execute_process(COMMAND "${CMAKE_INSTALL_PREFIX}/bin/kav_choose" --startup
  OUTPUT_VARIABLE kav_lines RESULT_VARIABLE kav_status ERROR_QUIET)
if(kav_status EQUAL 0)
  string(REGEX REPLACE "\n$" "" kav_lines "${kav_lines}")
  message(STATUS "${kav_lines}")
endif()

if(IS_ABSOLUTE "${kav_datadir}")
  set(kav_share "${kav_datadir}")
else()
  set(kav_share "${CMAKE_INSTALL_PREFIX}/${kav_datadir}")
endif()
# kav_loads_itself(NAME FOLDER PROGRAM ARGUMENT...): says so when the shell
# NAME, asked by PROGRAM ARGUMENT..., names FOLDER among those it loads from.
function(kav_loads_itself name folder program)
  find_program(kav_found ${program} NO_CACHE)
  if(NOT kav_found)
    return()
  endif()
  execute_process(COMMAND ${kav_found} ${ARGN} OUTPUT_VARIABLE read ERROR_QUIET TIMEOUT 60)
  string(REGEX REPLACE "/*\n" ";" read "${read}")
  list(FIND read "${folder}" at)
  if(at GREATER -1)
    message(STATUS "${name} here loads kav from ${folder} by itself: it needs no line.")
  endif()
endfunction()
kav_loads_itself(fish "${kav_share}/fish/vendor_functions.d" fish --no-config -c
  "source $__fish_data_dir/config.fish && string join \\n -- $__fish_vendor_functionsdirs")
kav_loads_itself(PowerShell "${kav_share}/powershell/Modules" pwsh -NoProfile -NonInteractive -Command
  "$env:PSModulePath.Replace(':', \"`n\")")
kav_loads_itself(nushell "${kav_share}/nushell/vendor/autoload" nu --no-config-file -c
  "$nu.vendor-autoload-dirs | str join (char nl)")

set(kav_bin "${CMAKE_INSTALL_PREFIX}/bin")
string(REPLACE ":" ";" kav_path "$ENV{PATH}")
list(FIND kav_path "${kav_bin}" kav_at)
list(FIND kav_path "${kav_bin}/" kav_slash_at)
if(kav_at GREATER -1 OR kav_slash_at GREATER -1)
  return()
endif()
# The folder as a POSIX shell reads it back: bare when it holds nothing
# they would take for syntax, else in single quotes, a quote inside as '\''.
set(kav_man "${CMAKE_INSTALL_PREFIX}/${kav_mandir}:")
if(NOT kav_man MATCHES "^[-A-Za-z0-9_./+,:=@]+$")
  string(REPLACE "'" "'\\''" kav_man "${kav_man}")
  set(kav_man "'${kav_man}'")
endif()
message(STATUS "${kav_bin} is not on PATH, so `man kav` will not find the pages there; "
  "add to your shell's start-up file: export MANPATH=${kav_man}")
