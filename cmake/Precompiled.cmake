# Precompiled headers. Most files include the same standard, Qt and GoogleTest headers; parsing
# them once per build instead of once per file takes a third to a half off a file's compile time.
# Every target reuses the headers of one "donor" that links exactly the Qt modules all its users
# link, because the compilers only accept a precompiled header whose macros the user defines too.
#
# Only gcc uses them by default: clang finds a precompiled header's own header by the absolute
# path of the build folder it was made in, so the compiler cache could not share clang's between
# clones in different folders, and a cached one from another folder would fail to load. The clang
# build, parsing every header itself, also shows a file that forgot an include.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(pch_default ON)
else()
  set(pch_default OFF)
endif()
option(ZOR_PCH "Precompile the common standard, Qt and GoogleTest headers" ${pch_default})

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
  # Without the time stamp a precompiled header is the same file in every build folder, so the
  # compiler cache finds what another clone compiled.
  add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
endif()

zor_pch_donor(core Qt6::Core)
zor_pch_donor(gui Qt6::Core Qt6::Gui)
zor_pch_donor(network Qt6::Core Qt6::Gui Qt6::Network)
zor_pch_donor(widgets Qt6::Core Qt6::Gui Qt6::Widgets)
