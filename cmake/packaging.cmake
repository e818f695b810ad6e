# cpack: a zip from the Windows cross build; a .tar.gz and a .deb from the
# native build.
set(CPACK_PACKAGE_NAME kav)
set(CPACK_PACKAGE_VENDOR "the kav developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Jump to one directory out of many candidates")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${CMAKE_SOURCE_DIR}/README.md)
# Packages hold stripped executables.
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME kav-${PROJECT_VERSION}-windows-x86_64)
else()
  set(KAV_PACKAGE_MAINTAINER "kav developers <kav-developers@example.org>" CACHE STRING
      "The Maintainer of the .deb: a name and an address")
  set(CPACK_GENERATOR "TGZ;DEB")
  set(CPACK_PACKAGE_FILE_NAME kav-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KAV_PACKAGE_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
  # CPack puts the blank that begins each line of the long description
  # itself.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "kav NAME goes to a directory below the current one whose name contains\nNAME, asking which one when there are several. Shell functions for bash,\nzsh, fish, PowerShell and nushell: kav_choose --startup tells the line\nthat loads kav into each shell's start-up file.")
  # Its postinst tells the start-up lines.
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/cmake/debian/postinst)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()
include(CPack)
