# Run by `cmake --install` twice: before the first file, to note which of
# the folders the install puts files in (kav_folders, deepest first, from
# kav_folders.cmake) do not exist yet; after the last, to write them into
# the record (kav_record, under the prefix), together with those a former
# install into the same prefix made, so that the uninstall removes them
# again once they are empty, and no folder that was there before. Packages
# (DESTDIR) keep no record: their package manager knows their folders.
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  return()
endif()
if(NOT kav_folders_noted)
  set(kav_folders_noted TRUE)
  set(kav_folders_made "")
  set(kav_record_path "${CMAKE_INSTALL_PREFIX}/${kav_record}")
  if(EXISTS "${kav_record_path}")
    file(STRINGS "${kav_record_path}" kav_folders_made)
  endif()
  foreach(kav_folder IN LISTS kav_folders)
    if(NOT IS_DIRECTORY "${CMAKE_INSTALL_PREFIX}/${kav_folder}")
      list(APPEND kav_folders_made "${kav_folder}")
    endif()
  endforeach()
  return()
endif()
list(REMOVE_DUPLICATES kav_folders_made)
list(SORT kav_folders_made ORDER DESCENDING)
list(JOIN kav_folders_made "\n" kav_made_lines)
file(WRITE "${kav_record_path}" "${kav_made_lines}\n")
