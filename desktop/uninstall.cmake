# SPDX-License-Identifier: GPL-3.0-or-later
# Removes what the install put in place, and brings the desktop's caches up
# to date again when it was installed straight onto the system:
#   cmake -DPREFIX=/usr/local -P desktop/uninstall.cmake   (DESTDIR from the environment)
if(NOT PREFIX)
  set(PREFIX /usr/local)
endif()
set(root "$ENV{DESTDIR}${PREFIX}")
set(files
  bin/melodeck
  bin/melodeck-headless
  bin/mzk
  share/applications/melodeck.desktop
  share/mime/packages/melodeck.xml
  share/man/man1/melodeck.1.gz
  share/man/man1/melodeck-headless.1.gz
  share/man/man1/mzk.1.gz
  share/doc/melodeck/copyright
  share/doc/melodeck/changelog.Debian.gz)
foreach(size 16 32 48 128 256)
  list(APPEND files
    share/icons/hicolor/${size}x${size}/apps/melodeck.png
    share/icons/hicolor/${size}x${size}/mimetypes/application-x-melodeck-tune.png)
endforeach()
foreach(f ${files})
  if(EXISTS "${root}/${f}" OR IS_SYMLINK "${root}/${f}")
    message(STATUS "Removing ${root}/${f}")
    file(REMOVE "${root}/${f}")
  endif()
endforeach()
# The documentation folder is the package's own: gone once it is empty.
file(GLOB left "${root}/share/doc/melodeck/*")
if(IS_DIRECTORY "${root}/share/doc/melodeck" AND NOT left)
  file(REMOVE_RECURSE "${root}/share/doc/melodeck")
endif()
set(CMAKE_INSTALL_PREFIX "${PREFIX}")
set(MELODECK_DATADIR share)
include("${CMAKE_CURRENT_LIST_DIR}/caches.cmake")
