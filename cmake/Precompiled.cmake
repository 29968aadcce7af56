# Precompiled headers. Most files include the same standard, Qt and GoogleTest headers; parsing
# them once per build instead of once per file takes a third to a half off a file's compile time.
# Every target reuses the headers of one "donor" that links exactly the Qt modules all its users
# link, because the compilers only accept a precompiled header whose macros the user defines too.
option(ZOR_PCH "Precompile the common standard, Qt and GoogleTest headers" ON)

set(zor_pch_core_headers
  <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstring> <functional> <limits> <map>
  <memory> <mutex> <optional> <stdexcept> <string> <thread> <unordered_map> <utility> <vector>
  <QByteArray> <QDateTime> <QDir> <QFile> <QHash> <QList> <QMutex> <QObject> <QString>
  <QStringList> <QTimer> <QVariant>)
set(zor_pch_gui_headers ${zor_pch_core_headers} <QColor> <QImage>)
set(zor_pch_network_headers ${zor_pch_gui_headers} <QTcpServer> <QTcpSocket>)
set(zor_pch_widgets_headers ${zor_pch_gui_headers}
  <QApplication> <QComboBox> <QHBoxLayout> <QLabel> <QLineEdit> <QMessageBox> <QPainter>
  <QPushButton> <QTableWidget> <QVBoxLayout> <QWidget>)
set(zor_pch_tests_headers ${zor_pch_network_headers} <QTemporaryDir> <gtest/gtest.h>)
set(zor_pch_tests_gui_headers ${zor_pch_tests_headers} ${zor_pch_widgets_headers})

file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/pch_donor.cpp CONTENT "// Carries a precompiled header.\n")

# zor_pch_donor(KIND LIBRARIES...): the target whose precompiled headers the targets of KIND reuse.
function(zor_pch_donor kind)
  if(NOT ZOR_PCH)
    return()
  endif()
  add_library(zor_pch_${kind} OBJECT ${CMAKE_BINARY_DIR}/pch_donor.cpp)
  target_link_libraries(zor_pch_${kind} PRIVATE ${ARGN})
  target_precompile_headers(zor_pch_${kind} PRIVATE ${zor_pch_${kind}_headers})
endfunction()

# zor_precompiled(KIND TARGETS...): the targets compile with the precompiled headers of KIND.
function(zor_precompiled kind)
  if(NOT ZOR_PCH)
    return()
  endif()
  foreach(target IN LISTS ARGN)
    target_precompile_headers(${target} REUSE_FROM zor_pch_${kind})
  endforeach()
endfunction()

if(ZOR_PCH AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # So that the compiler cache shares clang's precompiled headers between clones in different
  # folders: no time stamp in them; the headers' texts inside them, because clang would otherwise
  # look for their own header in the folder where they were made; and driver options, whose paths
  # the cache makes relative (it cannot with -Xclang). The unusual extension keeps the driver from
  # reading an older header's result while it makes the new one.
  add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
  set(CMAKE_PCH_EXTENSION .zpch)
  set(CMAKE_CXX_COMPILE_OPTIONS_CREATE_PCH -Xclang -fmodules-embed-all-files -include <PCH_HEADER> -x c++-header)
  set(CMAKE_CXX_COMPILE_OPTIONS_USE_PCH -include-pch <PCH_FILE>)
endif()

zor_pch_donor(core Qt6::Core)
zor_pch_donor(gui Qt6::Core Qt6::Gui)
zor_pch_donor(network Qt6::Core Qt6::Gui Qt6::Network)
zor_pch_donor(widgets Qt6::Core Qt6::Gui Qt6::Widgets)
