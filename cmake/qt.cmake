# The Qt item models (library wvtreen_qt, installed as wvtreen::qt), their
# tests and the qt_pages example. Included from the top directory when
# WVTREEN_QT is on; the models need Qt 6 Core, the tests and the example
# Widgets and Test as well.
find_package(Qt6 REQUIRED COMPONENTS Core)

file(GLOB WVTREEN_QT_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/qt/src/*.cpp)
add_library(wvtreen_qt SHARED ${WVTREEN_QT_SOURCES} ${PROJECT_SOURCE_DIR}/include/wvtreen_qt.hpp)
add_library(wvtreen::qt ALIAS wvtreen_qt)
# The project's own Qt code spells Qt's keywords Q_SLOTS, Q_SIGNALS, Q_EMIT
# and holds to that here; clients keep the keywords, which no public header
# uses as a name (the qt_consumer test includes every one after Qt's).
set(WVTREEN_QT_DEFINITIONS QT_NO_KEYWORDS)
target_compile_definitions(wvtreen_qt PRIVATE ${WVTREEN_QT_DEFINITIONS})
target_link_libraries(wvtreen_qt PUBLIC wvtreen Qt6::Core)
target_include_directories(wvtreen_qt PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
# Qt's headers must not stop a build with warnings as errors: they come in
# as system headers, and the models are held to the project's warnings.
set_target_properties(wvtreen_qt PROPERTIES AUTOMOC ON EXPORT_NAME qt
  VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
  LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
# The models are packaged apart from the library (components qt and qt-dev),
# their CMake targets in a file of their own that the package's config reads
# only when the package's qt component is asked for.
install(TARGETS wvtreen_qt EXPORT wvtreenQtTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT qt NAMELINK_COMPONENT qt-dev)
install(FILES ${PROJECT_SOURCE_DIR}/include/wvtreen_qt.hpp DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  COMPONENT qt-dev)
install(EXPORT wvtreenQtTargets NAMESPACE wvtreen:: DESTINATION ${WVTREEN_CMAKE_DIR} COMPONENT qt-dev)

# The example opens streams with the tool's code.
include(${PROJECT_SOURCE_DIR}/tools/streams.cmake)
add_subdirectory(${PROJECT_SOURCE_DIR}/examples/qt_pages ${PROJECT_BINARY_DIR}/examples/qt_pages)

# The models in QML (module Wvtreen 1.0), where Qt Quick is found (Debian:
# qt6-declarative-dev), and the Qt Quick example. The module is a QML
# plugin of its own, loaded by the QML engine on `import Wvtreen`: nothing
# links it, so it is one loadable module (no soname), installed into Qt's
# QML directory (component qml, package qml6-module-wvtreen, as Debian
# packages QML modules) with its qmldir and type description. In the build
# tree it is found under qml/ (WVTREEN_QML_IMPORT_DIR). TreeModel there
# opens stream files with the tool's code, linked in.
find_package(Qt6 QUIET COMPONENTS Qml Quick)
if(Qt6Qml_FOUND AND Qt6Quick_FOUND)
  set(WVTREEN_QML_IMPORT_DIR ${PROJECT_BINARY_DIR}/qml)
  qt_add_qml_module(wvtreen_qml URI Wvtreen VERSION 1.0 PLUGIN_TARGET wvtreen_qml
    OUTPUT_DIRECTORY ${WVTREEN_QML_IMPORT_DIR}/Wvtreen
    SOURCES ${PROJECT_SOURCE_DIR}/qt/qml/file_tree_model.hpp ${PROJECT_SOURCE_DIR}/qt/qml/file_tree_model.cpp)
  set_target_properties(wvtree_streams PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_link_libraries(wvtreen_qml PRIVATE wvtreen_qt Qt6::Qml wvtree_streams)
  target_include_directories(wvtreen_qml PRIVATE ${PROJECT_SOURCE_DIR}/qt/qml)
  target_compile_definitions(wvtreen_qml PRIVATE ${WVTREEN_QT_DEFINITIONS})
  # Installed, it finds the Qt models' library as the tool finds the
  # library.
  set(WVTREEN_QML_DIR ${QT6_INSTALL_QML}/Wvtreen)
  wvtreen_rpath_to_libdir(wvtreen_qml ${WVTREEN_QML_DIR})
  install(TARGETS wvtreen_qml LIBRARY DESTINATION ${WVTREEN_QML_DIR} COMPONENT qml)
  install(FILES ${WVTREEN_QML_IMPORT_DIR}/Wvtreen/qmldir ${WVTREEN_QML_IMPORT_DIR}/Wvtreen/wvtreen_qml.qmltypes
    DESTINATION ${WVTREEN_QML_DIR} COMPONENT qml)
  add_subdirectory(${PROJECT_SOURCE_DIR}/examples/qt_quick ${PROJECT_BINARY_DIR}/examples/qt_quick)
endif()

if(WVTREEN_TESTS)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/qt ${PROJECT_BINARY_DIR}/tests/qt)
endif()

# The Qt models' benchmarks (bench/qt_*.cpp), clients of wvtreen_qt: built
# with the Qt tests and run once briefly among them, so that they cannot rot
# (qt_peer, which builds its books in full at every size, at its smallest
# only). Their figures: docs/qt.md.
if(WVTREEN_TESTS OR WVTREEN_BENCH)
  find_package(benchmark QUIET)
  # QStandardItemModel, the peer of qt_peer, is Qt Gui's.
  find_package(Qt6 QUIET COMPONENTS Gui)
endif()
if(benchmark_FOUND AND Qt6Gui_FOUND AND (WVTREEN_TESTS OR WVTREEN_BENCH))
  set(WVTREEN_QT_BENCH_qt_peer_ARGS "--benchmark_filter=/10000(/|$)")
  file(GLOB WVTREEN_QT_BENCH_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/bench/qt_*.cpp)
  foreach(src IN LISTS WVTREEN_QT_BENCH_SOURCES)
    get_filename_component(name ${src} NAME_WE)
    add_executable(bench_${name} ${src})
    target_link_libraries(bench_${name} PRIVATE wvtreen_qt Qt6::Gui benchmark::benchmark)
    target_compile_definitions(bench_${name} PRIVATE ${WVTREEN_QT_DEFINITIONS})
    if(WVTREEN_TESTS)
      string(REGEX REPLACE "^qt_" "qt_bench_" test ${name})
      add_dependencies(qt_tests bench_${name})
      add_test(NAME ${test} COMMAND bench_${name} --benchmark_min_time=0.01 ${WVTREEN_QT_BENCH_${name}_ARGS})
      set_tests_properties(${test} PROPERTIES LABELS qt TIMEOUT 300)
    endif()
  endforeach()
endif()
