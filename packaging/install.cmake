# What `cmake --install` puts where, and the Debian package `cpack -G DEB` makes of it: the
# program, a link to it where XScreenSaver looks for its savers, XScreenSaver's entry for it, a
# menu entry for its settings, a systemd user unit and an autostart entry for its idle mode
# (neither enabled), its manual page, and the package's changelog and copyright.

include(GNUInstallDirs)

set(package_maintainer "Glowmites developers <glowmites@users.noreply.github.com>")
set(package_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/glowmites)

# The release date is the date of the changelog's latest entry, so that the manual page of a
# release reads the same whenever and wherever it is built. A new entry configures again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog)
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/changelog latest_signature REGEX "^ -- " LIMIT_COUNT 1)
if(NOT latest_signature MATCHES
   "  [A-Z][a-z][a-z], ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "packaging/changelog: no dated entry at the top")
endif()
set(month_numbers Jan 01 Feb 02 Mar 03 Apr 04 May 05 Jun 06 Jul 07 Aug 08 Sep 09 Oct 10 Nov 11
    Dec 12)
list(FIND month_numbers ${CMAKE_MATCH_2} month_index)
math(EXPR month_index "${month_index} + 1")
list(GET month_numbers ${month_index} release_month)
string(LENGTH ${CMAKE_MATCH_1} day_length)
set(release_day ${CMAKE_MATCH_1})
if(day_length EQUAL 1)
  set(release_day 0${release_day})
endif()
set(GLOWMITES_RELEASE_DATE ${CMAKE_MATCH_3}-${release_month}-${release_day})

# Debian wants the manual page and the changelog compressed with gzip -9n (no name, no time).
find_program(GZIP_PROGRAM gzip REQUIRED)
configure_file(${CMAKE_CURRENT_LIST_DIR}/glowmites.6 packaging/glowmites.6 @ONLY)
set(packaged_dir ${CMAKE_CURRENT_BINARY_DIR}/packaging)
add_custom_command(OUTPUT ${packaged_dir}/glowmites.6.gz
  COMMAND ${GZIP_PROGRAM} -9nkf ${packaged_dir}/glowmites.6
  DEPENDS ${packaged_dir}/glowmites.6
  COMMENT "Compressing the manual page")
add_custom_command(OUTPUT ${packaged_dir}/changelog.gz
  COMMAND ${GZIP_PROGRAM} -9nc ${CMAKE_CURRENT_LIST_DIR}/changelog > ${packaged_dir}/changelog.gz
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog
  COMMENT "Compressing the changelog")
add_custom_target(glowmites_package_files ALL
  DEPENDS ${packaged_dir}/glowmites.6.gz ${packaged_dir}/changelog.gz)
# Building the program alone (as scripts/run does) makes every file its install takes too.
add_dependencies(glowmites glowmites_package_files glowmites_xscreensaver_xml)

install(TARGETS glowmites RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (the package's) also drops the compiler's notes, as Debian's own tools do.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/glowmites\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()")
# XScreenSaver runs the program in its savers folder: a relative link, so that the installed
# tree can be moved (and the package holds one copy of the program).
file(RELATIVE_PATH saver_link_target /${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver
     /${CMAKE_INSTALL_BINDIR}/glowmites)
install(CODE "
  set(saver_dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver\")
  file(MAKE_DIRECTORY \"\${saver_dir}\")
  message(STATUS \"Installing: \${saver_dir}/glowmites -> ${saver_link_target}\")
  file(CREATE_LINK ${saver_link_target} \"\${saver_dir}/glowmites\" SYMBOLIC)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${saver_dir}/glowmites\")")
install(FILES ${CMAKE_BINARY_DIR}/generated/glowmites.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/glowmites.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/glowmites-idle.service DESTINATION lib/systemd/user)
# The autostart entry is for sessions without systemd: users copy it to ~/.config/autostart.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/glowmites-idle.desktop DESTINATION ${package_doc_dir})
install(FILES ${packaged_dir}/glowmites.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
# A package whose version has no Debian revision is native: its changelog is changelog.gz.
install(FILES ${packaged_dir}/changelog.gz ${CMAKE_CURRENT_LIST_DIR}/copyright
        DESTINATION ${package_doc_dir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME glowmites)
set(CPACK_PACKAGE_CONTACT ${package_maintainer})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${package_maintainer})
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
