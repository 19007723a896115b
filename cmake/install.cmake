# Install tree and the Debian package.
#
# The program finds its web module by a path relative to its own executable
# (see QUENDAL_WEB_MODULE_RELATIVE_DIR in platform/), so the module must land in
# the same private folder that path names, whatever the prefix.

install(TARGETS quendal RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A module is loaded, never executed: Debian wants shared objects without the
# execute bit.
install(TARGETS quendal_web
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/quendal
  PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(TARGETS quendal_web_process_watch
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/quendal/web-extensions
  PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

set(QUENDAL_DATA_DIR ${PROJECT_SOURCE_DIR}/data)
set(QUENDAL_ICON_DIR ${PROJECT_SOURCE_DIR}/ui/resources)

install(FILES ${QUENDAL_DATA_DIR}/quendal.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# AppStream wants a reverse-DNS component id and the file named after it; the
# metainfo's launchable ties that id to the plain quendal.desktop.
install(FILES ${QUENDAL_DATA_DIR}/org.example.quendal.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 32 48)
  install(FILES ${QUENDAL_ICON_DIR}/icon-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME quendal.png)
endforeach()
install(FILES ${QUENDAL_ICON_DIR}/icon.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
  RENAME quendal.svg)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
  DESTINATION ${CMAKE_INSTALL_DOCDIR}
  RENAME copyright)

# Debian wants the manual page and the changelog compressed, and -n keeps the
# file's name and time out of the archive so that two builds give the same bytes.
find_program(QUENDAL_GZIP gzip REQUIRED)
set(quendal_compressed)
foreach(pair "quendal.1;quendal.1.gz" "changelog;changelog.gz")
  list(GET pair 0 source)
  list(GET pair 1 target)
  add_custom_command(
    OUTPUT ${PROJECT_BINARY_DIR}/data/${target}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/data
    COMMAND ${QUENDAL_GZIP} -9nc ${QUENDAL_DATA_DIR}/${source} > ${PROJECT_BINARY_DIR}/data/${target}
    DEPENDS ${QUENDAL_DATA_DIR}/${source}
    VERBATIM)
  list(APPEND quendal_compressed ${PROJECT_BINARY_DIR}/data/${target})
endforeach()
add_custom_target(quendal_data ALL DEPENDS ${quendal_compressed})
install(FILES ${PROJECT_BINARY_DIR}/data/quendal.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_BINARY_DIR}/data/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# --- Debian package (scripts/package builds it) -------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quendal)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quendal developers")
set(CPACK_PACKAGE_CONTACT "The Quendal developers <quendal@example.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://quendal.example.org/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "two video sites and a page of links in one small window")
set(CPACK_PACKAGE_DESCRIPTION
  "Quendal is a small window with three tabs. The first two each show a video
site, ready to play; the third holds five buttons that open favourite links in
the desktop's web browser. Website data such as sign-ins is kept between runs.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Quendal developers <quendal@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries come from the binaries themselves (dpkg-shlibdeps); what follows
# is only loaded at run time, so no linker can see it. The web engine plays
# video through GStreamer: without these plugins the video pages stay black.
# The sandbox helpers let the engine confine its page processes. Every label
# in the window is Chinese: without a CJK font it shows only boxes.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "gstreamer1.0-plugins-good, gstreamer1.0-plugins-bad, gstreamer1.0-libav, gstreamer1.0-gl, bubblewrap, xdg-dbus-proxy, fonts-wqy-microhei | fonts-noto-cjk")

include(CPack)
