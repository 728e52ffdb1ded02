# make install (GNUInstallDirs) and make package (a Debian package made by CPack).

install(TARGETS trellisor virodezadu krvmsg krvstore RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages, compressed as Debian installs them.
set(_man_pages trellisor virodezadu krvmsg krvstore)
set(_man_gz "")
foreach(page IN LISTS _man_pages)
  set(_src ${PROJECT_SOURCE_DIR}/man/${page}.1)
  set(_gz ${PROJECT_BINARY_DIR}/man/${page}.1.gz)
  add_custom_command(OUTPUT ${_gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND gzip -9 -n -c ${_src} > ${_gz}
    DEPENDS ${_src} VERBATIM)
  list(APPEND _man_gz ${_gz})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${_man_gz})
install(FILES ${_man_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# X resources of the class KRV, where Xt looks for them whatever the prefix (/etc/X11 and
# /usr/lib/X11 only, unless XFILESEARCHPATH says otherwise).
set(TRELLISOR_APPDEFAULTS_DIR "/etc/X11/app-defaults" CACHE PATH "Where the app-defaults file goes")
install(FILES ${PROJECT_SOURCE_DIR}/data/app-defaults/KRV DESTINATION ${TRELLISOR_APPDEFAULTS_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/data/trellisor.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/trellisor.xpm DESTINATION ${CMAKE_INSTALL_DATADIR}/pixmaps)
# The icon theme takes PNG; the pixmaps folder of older desktops takes the XPM.
install(FILES ${PROJECT_SOURCE_DIR}/data/trellisor.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps)
# The explanations of the build log's error numbers (Help On Error).
install(FILES ${PROJECT_SOURCE_DIR}/data/errors.txt DESTINATION ${CMAKE_INSTALL_DATADIR}/trellisor)
# The user guide that Help > On Trellisor opens, with the other documents and the demo system.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}
        FILES_MATCHING PATTERN "*.md" PATTERN "*.png")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/demo DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME trellisor)
set(CPACK_PACKAGE_VENDOR "Trellisor developers")
set(CPACK_PACKAGE_CONTACT "Trellisor developers <trellisor@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "project manager of the Quorvanix MIP SDL tool set")
set(CPACK_PACKAGE_DESCRIPTION
    "Trellisor keeps the documents of an SDL system in one tree, shown in a Motif window,\n"
    "checks them against their diagram files and serves the other tools through the\n"
    "virodezadu message broker, which comes with it together with krvmsg and krvstore.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY trellisor)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://localhost/trellisor")
# The libraries the programs link, as Debian names them; dpkg-shlibdeps adds their versions
# when it is there.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libxm4 (>= 2.3.4), libxt6, libx11-6, libpng16-16, zlib1g, libexpat1, libc6, libstdc++6, libgcc-s1")
find_program(_shlibdeps dpkg-shlibdeps)
if(_shlibdeps)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xfonts-base")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "man-db")
set(CPACK_STRIP_FILES ON)
include(CPack)
