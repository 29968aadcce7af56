# What `cmake --install` puts where, the layout of a package (see shell/Installation.h): the
# programs in bin/, the files they read in share/zor (never written there), desktop entries,
# icons, metainfo and manual pages in share/. Each rule names its package's component: zor or
# sandbox (cmake/Package.cmake).
include(GNUInstallDirs)

set(ZOR_SHIPPED_DIR ${CMAKE_INSTALL_DATADIR}/zor)
set(ZOR_SANDBOX_SHIPPED_DIR ${CMAKE_INSTALL_DATADIR}/zor-sandbox)

# zor_install_desktop_entry(NAME COMPONENT): NAME.desktop.in of the calling folder, and its icon
# NAME.svg when the folder has one (an entry may use another entry's icon). The entry's command
# names the installed program by its full path, so the entry is made at install time, when the
# prefix (`--prefix`) is known, right where it is installed: installations into two prefixes at
# once (the tests, a package) share no file of the build.
function(zor_install_desktop_entry name component)
  set(template ${CMAKE_CURRENT_SOURCE_DIR}/${name}.desktop.in)
  set(entry "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/${name}.desktop")
  set(bindir "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}")
  if(IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}")
    set(bindir "${CMAKE_INSTALL_BINDIR}")
  endif()
  install(CODE "
    set(ZOR_BINDIR \"${bindir}\")
    message(STATUS \"Installing: ${entry}\")
    configure_file(\"${template}\" \"${entry}\" @ONLY)
  " COMPONENT ${component})
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${name}.svg)
    install(FILES ${name}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT ${component})
  endif()
endfunction()
