# What `cmake --install` puts where, and the Debian package `cpack -G DEB` makes of it: the
# program, the same program where XScreenSaver looks for its savers, XScreenSaver's entry for
# it, a menu entry for its settings and its manual page.

include(GNUInstallDirs)

install(TARGETS glowmites RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS $<TARGET_FILE:glowmites> DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver)
install(FILES ${CMAKE_BINARY_DIR}/generated/glowmites.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/glowmites.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/glowmites.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME glowmites)
set(CPACK_PACKAGE_CONTACT "Glowmites developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "OpenGL screen saver of glowing swarms")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Swarms of small glowing arrow-shaped creatures chase wandering leaders,\n\
each dragging a soft coloured ribbon that drifts with a slowly changing\n\
wind. Runs full screen, in a preview window, as an XScreenSaver saver or\n\
in a window of its own.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS xscreensaver)
include(CPack)
