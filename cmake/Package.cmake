# The Debian packages, made by CPack from the install rules (`cpack -G DEB` in the build folder;
# scripts/package does it all):
#   zor          the terminal and the launcher, the files they read, desktop entries, icons,
#                the AppStream metainfo and their manual pages;
#   zor-sandbox  zord, the demo command with its desktop entry and the demo installation's files.
# Every install rule names one of the two components.

set(ZOR_HOMEPAGE "https://zor.example.org/")  # a placeholder until the project has its own
set(ZOR_MAINTAINER "zor developers <packages@zor.example.org>")
set(ZOR_APPSTREAM_ID org.example.zor)
# The day of the version's release: the changelog's and the metainfo's.
set(ZOR_RELEASE_DATE 2026-12-14)
execute_process(COMMAND date -R -u -d "${ZOR_RELEASE_DATE} 12:00" OUTPUT_VARIABLE ZOR_RELEASE_DATE_RFC2822
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

# Each package's copyright and changelog (a native package: gzip -9n, no time stamp inside).
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${CMAKE_BINARY_DIR}/debian/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/debian/changelog.gz
  COMMAND gzip -9n -f -k ${CMAKE_BINARY_DIR}/debian/changelog
  DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog)
add_custom_target(debian_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog.gz)
foreach(component zor sandbox)
  set(package zor)
  if(component STREQUAL "sandbox")
    set(package zor-sandbox)
  endif()
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright ${CMAKE_BINARY_DIR}/debian/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zor)
set(CPACK_PACKAGE_VENDOR "zor developers")
set(CPACK_PACKAGE_CONTACT "${ZOR_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_COMPONENTS_ALL zor sandbox)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_THREADS 2)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZOR_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ZOR_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

set(CPACK_DEBIAN_ZOR_PACKAGE_NAME zor)
# dpkg-shlibdeps finds the libraries; the Chinese font and the chime's audio plug-ins are loaded
# at run time.
set(CPACK_DEBIAN_ZOR_PACKAGE_RECOMMENDS "fonts-wqy-microhei, gstreamer1.0-plugins-base")
set(CPACK_COMPONENT_ZOR_DESCRIPTION "trading terminal for fixed-period up/down orders
The terminal zor shows live prices of a short list of products and places
orders that the price of a product ends a chosen period higher or lower,
with each open order's live result, the account and its funds flow, the
order history, broadcasts, price alerts, a live tick line and K-line charts
with indicators. Its windows speak simplified Chinese, traditional Chinese
and English.
.
The launcher client brings each user's installation up to date from the
operator's update server and then starts the terminal. The operator's files
(sysinfo.qv, Custom.ini) go into the user's installation in
~/.local/share/zor.")

set(CPACK_DEBIAN_SANDBOX_PACKAGE_NAME zor-sandbox)
set(CPACK_DEBIAN_SANDBOX_PACKAGE_SECTION misc)
# The database driver is a plug-in; the demo's update server is Debian's FTP server library.
set(CPACK_DEBIAN_SANDBOX_PACKAGE_DEPENDS "zor (= ${PROJECT_VERSION}), libqt6sql6-sqlite, python3, python3-pyftpdlib")
set(CPACK_COMPONENT_SANDBOX_DESCRIPTION "sandbox trading server and demo of the zor terminal
The sandbox server zord plays the trading server, the ticker feed and the
chart-history service of the zor trading terminal on loopback, with demo
accounts and a deterministic random walk of prices in an SQLite database.
It is meant for trying the terminal and for operators' tests.
.
The command zor-demo (the menu entry zor 演示) starts zord on free
loopback ports with a new demo database and starts the terminal of a demo
installation against it; the servers stop when the terminal ends.")

include(CPack)
