# What `cmake --install` puts where: the programs and the files they read beside themselves in
# bin/ (an installation is one folder), desktop entries and their icons in share/.
include(GNUInstallDirs)

# zor_install_desktop_entry(NAME): NAME.desktop.in and NAME.svg of the calling folder. The entry's
# command names the installed program by its full path, so the entry is made at install time,
# when the prefix (`--prefix`) is known.
function(zor_install_desktop_entry name)
  set(template ${CMAKE_CURRENT_SOURCE_DIR}/${name}.desktop.in)
  set(entry ${CMAKE_CURRENT_BINARY_DIR}/${name}.desktop)
  set(bindir "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}")
  if(IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}")
    set(bindir "${CMAKE_INSTALL_BINDIR}")
  endif()
  install(CODE "
    set(ZOR_BINDIR \"${bindir}\")
    configure_file(\"${template}\" \"${entry}\" @ONLY)
  ")
  install(FILES ${entry} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${name}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endfunction()
