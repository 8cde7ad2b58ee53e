# Installing on Linux, and the Debian package CPack makes of it:
#   cmake --build build --target package      (any build folder; scripts/package.sh makes a
#                                               Release build without tests for it)
# What is installed where is packaging/CMakeLists.txt; here is only what the package says of
# itself. Its dependencies are what dpkg-shlibdeps finds the programs linked against, plus Qt's
# platform plugins, which the window loads at run time and no link names.
set(ZD_PACKAGE_NAME zuzu-doduzir)
set(ZD_MAINTAINER "Zuzu Doduzir developers <zuzu-doduzir@example.org>"
  CACHE STRING "The package's maintainer, as Debian writes it")
set(ZD_HOMEPAGE "https://zuzu-doduzir.example.org"
  CACHE STRING "The project's web address; the metainfo's screenshots lie under /screenshots")

# src/bootutility's own zuzu-doduzir (the window on no machine) is not the program for users:
# only the real machine's front end in tools/zuzu-doduzir is, once it exists.
set(ZD_REAL_MACHINE_PROGRAM OFF)
if(TARGET zuzu-doduzir AND EXISTS ${PROJECT_SOURCE_DIR}/tools/zuzu-doduzir/CMakeLists.txt)
  set(ZD_REAL_MACHINE_PROGRAM ON)
endif()
# The key's udev rules, from the real machine's resources.
file(GLOB ZD_UDEV_RULES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/res/linux/*.rules)

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
  GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
add_subdirectory(packaging)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${ZD_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "The Zuzu Doduzir developers")
set(CPACK_PACKAGE_CONTACT "${ZD_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "formatter for Qor Datakite USB keys")
# Debian shows the description as it is: lines of at most 80 characters.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Zuzu Doduzir finds one Qor Datakite USB key, shows its drive, capacity, file"
  "system and firmware, and on Start formats it as a FAT12 or FAT16 volume; when"
  "asked, it makes the key a DOS start-up disk.")
if(ZD_REAL_MACHINE_PROGRAM)
  string(APPEND CPACK_PACKAGE_DESCRIPTION "\nThe package holds the program (zuzu-doduzir), "
    "datakite-format (the same\nformat job on the command line) and zuzu-doduzir-sim (the "
    "same window on a\nsimulated PC, to try the program without a key).")
else()
  string(APPEND CPACK_PACKAGE_DESCRIPTION "\nThis package holds datakite-format (the program's "
    "format job on the command\nline) and zuzu-doduzir-sim (the program's window on a "
    "simulated PC with a\nsimulated key).")
endif()
if(ZD_UDEV_RULES)
  string(APPEND CPACK_PACKAGE_DESCRIPTION "\nIts udev rule gives the desktop's user access to "
    "a Datakite plugged in.")
endif()
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION otherosfs)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ZD_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)
# Without root, a mounted key is unmounted through the disk service.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS udisks2)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
