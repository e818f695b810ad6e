# The last step of `cmake --install`: man finds the pages of a prefix whose
# bin folder is on PATH by itself; for any other prefix, say how to reach
# them. Packages (DESTDIR) need no word.
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  return()
endif()
set(kav_bin "${CMAKE_INSTALL_PREFIX}/bin")
string(REPLACE ":" ";" kav_path "$ENV{PATH}")
list(FIND kav_path "${kav_bin}" kav_at)
list(FIND kav_path "${kav_bin}/" kav_slash_at)
if(kav_at GREATER -1 OR kav_slash_at GREATER -1)
  return()
endif()
message(STATUS "${kav_bin} is not on PATH, so `man kav` will not find the pages there; "
  "add to your shell's start-up file: export MANPATH=\"${CMAKE_INSTALL_PREFIX}/${kav_mandir}:\"")
