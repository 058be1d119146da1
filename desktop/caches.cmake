# SPDX-License-Identifier: GPL-3.0-or-later
# Runs at install time: updates the desktop's caches under the prefix unless
# the install goes into a staging tree (DESTDIR, or a package being made).
if(NOT "$ENV{DESTDIR}" STREQUAL "" OR CMAKE_INSTALL_PREFIX MATCHES "/_CPack_Packages/")
  return()
endif()
set(share "${CMAKE_INSTALL_PREFIX}/${MELODECK_DATADIR}")
find_program(UPDATE_MIME update-mime-database)
find_program(UPDATE_DESKTOP update-desktop-database)
find_program(UPDATE_ICONS gtk-update-icon-cache)
if(UPDATE_MIME)
  execute_process(COMMAND ${UPDATE_MIME} "${share}/mime")
endif()
if(UPDATE_DESKTOP)
  execute_process(COMMAND ${UPDATE_DESKTOP} -q "${share}/applications")
endif()
if(UPDATE_ICONS AND EXISTS "${share}/icons/hicolor/index.theme")
  execute_process(COMMAND ${UPDATE_ICONS} -q -t "${share}/icons/hicolor" OUTPUT_QUIET ERROR_QUIET)
endif()
