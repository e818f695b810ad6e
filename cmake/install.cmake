# What `cmake --install` puts where, written once: every file goes in
# through kav_install(), which also notes its path under the prefix, so that
# the uninstall target removes exactly what was installed and nothing else.
#
#   kav_install(TARGET name DESTINATION dir)
#   kav_install(FILE path [PROGRAM] [RENAME name] DESTINATION dir)

set_property(GLOBAL PROPERTY kav_installed "")

function(kav_install kind what)
  cmake_parse_arguments(arg "PROGRAM" "RENAME;DESTINATION" "" ${ARGN})
  if(kind STREQUAL TARGET)
    install(TARGETS ${what} RUNTIME DESTINATION ${arg_DESTINATION})
    set(name ${what}${CMAKE_EXECUTABLE_SUFFIX})
  else()
    get_filename_component(name ${what} NAME)
    if(arg_RENAME)
      set(name ${arg_RENAME})
    endif()
    set(as FILES)
    if(arg_PROGRAM)
      set(as PROGRAMS)
    endif()
    install(${as} ${what} DESTINATION ${arg_DESTINATION} RENAME ${name})
  endif()
  set_property(GLOBAL APPEND PROPERTY kav_installed ${arg_DESTINATION}/${name})
endfunction()

# Man pages and the changelog are installed gzipped where gzip is at hand,
# as Debian wants them; man reads both forms.
find_program(KAV_GZIP gzip)
function(kav_install_gzipped file)
  cmake_parse_arguments(arg "" "DESTINATION" "" ${ARGN})
  get_filename_component(name ${file} NAME)
  if(NOT KAV_GZIP)
    kav_install(FILE ${CMAKE_SOURCE_DIR}/${file} DESTINATION ${arg_DESTINATION})
    return()
  endif()
  set(copy ${CMAKE_BINARY_DIR}/gzipped/${name})
  add_custom_command(OUTPUT ${copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/${file} ${copy}
    COMMAND ${KAV_GZIP} -9 -n -f ${copy}
    DEPENDS ${CMAKE_SOURCE_DIR}/${file} VERBATIM)
  add_custom_target(gzip_${name} ALL DEPENDS ${copy}.gz)
  kav_install(FILE ${copy}.gz DESTINATION ${arg_DESTINATION})
endfunction()

function(kav_install_man_page page)
  kav_install_gzipped(${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

# The record of the folders that an install made, which the uninstall
# removes again once they are empty, and only those.
set(kav_folders_record kav/kav_folders.txt)

# Before the first file: the install notes which of the folders it puts
# files in (and their parents) do not exist yet. Call once, before any
# kav_install().
function(kav_begin_install)
  install(CODE "include(\"${CMAKE_BINARY_DIR}/kav_folders.cmake\")")
  install(SCRIPT ${CMAKE_SOURCE_DIR}/cmake/install_folders.cmake)
endfunction()

# After the last file: `cmake --build build --target uninstall`, and the
# start-up lines, with a word on how `man` finds the pages of a prefix that
# is not on PATH. Call once, after every kav_install().
function(kav_finish_install)
  kav_install(FILE ${CMAKE_BINARY_DIR}/kav_folders.txt DESTINATION ${CMAKE_INSTALL_DATADIR}/kav)
  get_property(installed GLOBAL PROPERTY kav_installed)
  # Every folder a file goes into, and the folders above it, deepest first.
  set(folders "")
  foreach(file IN LISTS installed)
    get_filename_component(folder ${file} DIRECTORY)
    while(folder)
      list(APPEND folders ${folder})
      get_filename_component(folder ${folder} DIRECTORY)
    endwhile()
  endforeach()
  list(REMOVE_DUPLICATES folders)
  list(SORT folders ORDER DESCENDING)
  file(WRITE ${CMAKE_BINARY_DIR}/kav_folders.cmake
    "set(kav_folders \"${folders}\")\nset(kav_record \"${CMAKE_INSTALL_DATADIR}/${kav_folders_record}\")\n")
  # What installs first, before the record is filled in at install time.
  file(WRITE ${CMAKE_BINARY_DIR}/kav_folders.txt "")
  set(kav_record "${CMAKE_INSTALL_DATADIR}/${kav_folders_record}")
  set(kav_own_folders ${CMAKE_INSTALL_DATADIR}/kav ${CMAKE_INSTALL_LIBEXECDIR}/kav ${CMAKE_INSTALL_DOCDIR}
    ${CMAKE_INSTALL_DATADIR}/powershell/Modules/kav)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/uninstall.cmake.in ${CMAKE_BINARY_DIR}/kav_uninstall.cmake @ONLY)
  add_custom_target(uninstall COMMAND ${CMAKE_COMMAND} -P ${CMAKE_BINARY_DIR}/kav_uninstall.cmake VERBATIM)
  install(CODE "set(kav_mandir \"${CMAKE_INSTALL_MANDIR}\")\nset(kav_datadir \"${CMAKE_INSTALL_DATADIR}\")")
  install(SCRIPT ${CMAKE_SOURCE_DIR}/cmake/install_folders.cmake)
  install(SCRIPT ${CMAKE_SOURCE_DIR}/cmake/install_note.cmake)
endfunction()
